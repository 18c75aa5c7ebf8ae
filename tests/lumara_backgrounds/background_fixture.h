// The recording state of the command-table tests with an enhancement configuration, the guest-order
// writers of hand-made records and a runner for one background or object command.
#pragma once

#include "gbi_fixture.h"

#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/gbi_background_object.h"
#include "runtime/guest_memory.h"

namespace lumara_test {

// A background record's fields as a game writes them (see the record's layout).
struct Background {
    uint16_t imageX = 0, imageW = 256; // 64 texels
    int16_t frameX = 0;
    uint16_t frameW = 256;
    uint16_t imageY = 0, imageH = 192; // 48 lines
    int16_t frameY = 0;
    uint16_t frameH = 192;
    uint32_t imagePtr = 0x00100000;
    uint16_t imageLoad = 0xFFF4;
    uint8_t imageFmt = 0, imageSiz = 2; // RGBA16
    uint16_t imagePal = 0, imageFlip = 0;
    uint16_t tmemW = 0, tmemH = 0; // the scaled form's scales
    int32_t imageYorig = 0;
};

class BackgroundTest : public GBITableTest {
protected:
    static constexpr uint32_t recordAt = 0x2000;

    BackgroundTest() {
        state.ext.enhancementConfig = &enhancement;
        enhancement.framebufferFastPath = false;
        backgroundAnswers() = {};
    }

    void u8(uint32_t at, uint8_t v) { vexil::guest::write_u8(rdram.data(), 0x80000000u | at, v); }
    void u16(uint32_t at, uint16_t v) { vexil::guest::write_u16(rdram.data(), 0x80000000u | at, v); }
    void u32(uint32_t at, uint32_t v) { vexil::guest::write_u32(rdram.data(), 0x80000000u | at, v); }

    void place(const Background& bg) {
        u16(recordAt + 0, bg.imageX);
        u16(recordAt + 2, bg.imageW);
        u16(recordAt + 4, static_cast<uint16_t>(bg.frameX));
        u16(recordAt + 6, bg.frameW);
        u16(recordAt + 8, bg.imageY);
        u16(recordAt + 10, bg.imageH);
        u16(recordAt + 12, static_cast<uint16_t>(bg.frameY));
        u16(recordAt + 14, bg.frameH);
        u32(recordAt + 16, bg.imagePtr);
        u16(recordAt + 20, bg.imageLoad);
        u8(recordAt + 22, bg.imageFmt);
        u8(recordAt + 23, bg.imageSiz);
        u16(recordAt + 24, bg.imagePal);
        u16(recordAt + 26, bg.imageFlip);
        u16(recordAt + 28, bg.tmemW);
        u16(recordAt + 30, bg.tmemH);
        u32(recordAt + 32, static_cast<uint32_t>(bg.imageYorig));
    }

    // Runs the handler on the command (w0, w1) placed at listAt; answers the calls it made.
    std::vector<std::string> run(Lumara::GBIFunction handler, uint32_t w0, uint32_t w1) {
        const uint32_t words[2] = {w0, w1};
        std::memcpy(rdram.data() + listAt, words, sizeof words);
        recordedCalls().clear();
        Lumara::DisplayList* cursor = at(listAt);
        handler(&state, &cursor);
        EXPECT_EQ(cursor, at(listAt)) << "consumes nothing";
        return recordedCalls();
    }

    Lumara::EnhancementConfiguration enhancement;
};

} // namespace lumara_test
