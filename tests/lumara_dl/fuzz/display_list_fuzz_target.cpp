// libFuzzer entry: any bytes as a display list in guest memory, walked as two graphics tasks under one
// of the game's three microcodes (the first byte chooses), on a renderer state without a GPU. The
// bytes are both the list and the data its commands point at (vertices, matrices, textures).
#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/workload_queue.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t rdramSize = 1u << 20;
constexpr uint32_t listAddress = 0x40000;
constexpr uint32_t maxListBytes = rdramSize - listAddress;

struct Microcode {
    const char* name;
    uint32_t textAddress, textSize, dataAddress, dataSize;
};

// The game's microcodes, each with segments of our own bytes that a signature names.
constexpr std::array<Microcode, 3> microcodes = {{
    {"F3DEX2.fifo 2.08\n", 0x1000, 0x1390, 0x3000, 0x420},
    {"F3DEX 1.23\n", 0x4000, 0x1430, 0x6000, 0x800},
    {"S2DEX2.fifo 2.08\n", 0x7000, 0x1790, 0x9000, 0x390},
}};

void fillSegment(std::vector<uint8_t>& rdram, uint32_t address, uint32_t size, uint32_t seed) {
    for (uint32_t i = 0; i < size; i++) rdram[address + i] = static_cast<uint8_t>(i * seed + (i >> 8) * 7 + seed);
}

// The segments of every microcode, laid out once; the signature rows hash them.
const std::vector<uint8_t>& segments() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> rdram(listAddress);
        for (uint32_t i = 0; i < microcodes.size(); i++) {
            fillSegment(rdram, microcodes[i].textAddress, microcodes[i].textSize, 2 * i + 3);
            fillSegment(rdram, microcodes[i].dataAddress, microcodes[i].dataSize, 2 * i + 5);
        }
        return rdram;
    }();
    return bytes;
}

const Lumara::GBIDatabase& database() {
    static const Lumara::GBIDatabase signatures = [] {
        const std::vector<uint8_t>& rdram = segments();
        std::vector<Lumara::GBISignatureRow> rows;
        for (const Microcode& m : microcodes) {
            rows.push_back({Lumara::GBISignatureRow::Text, m.textSize, XXH3_64bits(rdram.data() + m.textAddress, m.textSize),
                            m.name});
            rows.push_back({Lumara::GBISignatureRow::Data, m.dataSize, XXH3_64bits(rdram.data() + m.dataAddress, m.dataSize),
                            m.name});
        }
        return Lumara::GBIDatabase(rows.data(), rows.size());
    }();
    return signatures;
}

struct Renderer {
    Renderer() : rdram(rdramSize) {
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.presentQueue = &presents;
        services.emulatorConfig = &emulator;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        services.dlProcessor = &processor;
        emulator.renderToRAM = false;
        state.setup(services);
        processor.setup(&state);
    }

    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::PresentQueue presents;
    Lumara::EmulatorConfiguration emulator;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::UserConfiguration user;
    Lumara::State state{rdram.data(), &miInterrupt, [] {}, rdramSize};
    Lumara::DisplayListProcessor processor{database()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Microcode& microcode = microcodes[data[0] % microcodes.size()];
    // A renderer per input: what one input leaves in the state must not decide how the next one runs.
    auto renderer = std::make_unique<Renderer>();
    const std::vector<uint8_t>& laidOut = segments();
    std::copy(laidOut.begin(), laidOut.end(), renderer->rdram.begin());
    const size_t listBytes = std::min<size_t>(size - 1, maxListBytes);
    std::memcpy(renderer->rdram.data() + listAddress, data + 1, listBytes);
    for (int task = 0; task < 2; task++) {
        renderer->state.rsp->reset();
        renderer->processor.loadUCode(microcode.textAddress, microcode.dataAddress, true);
        renderer->processor.processDisplayLists(
            listAddress, reinterpret_cast<Lumara::DisplayList*>(renderer->rdram.data() + listAddress));
    }
    return 0;
}
