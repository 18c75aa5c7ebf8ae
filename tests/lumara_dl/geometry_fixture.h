// A renderer state set up as a game leaves it before drawing: a microcode's cull and matrix bits, a
// 320x240 colour image with a full-screen scissor, an identity modelview, an orthographic projection
// that maps object x and y straight to pixels around the centre, and a full-screen viewport; with
// helpers that write vertices into RDRAM.
#pragma once

#include "tests/lumara_dl/state_fixture.h"

#include "lumara/frame/workload.h"
#include "tests/lumara_dl/microcode_settings.h"

#include <initializer_list>

namespace lumara_test {

class GeometryTest : public StateTest {
protected:
    // The cull bits and matrix parameters as one microcode family encodes them.
    static constexpr uint32_t CullFront = 0x200;
    static constexpr uint32_t CullBack = 0x400;
    static constexpr uint32_t CullBoth = 0x600;
    static constexpr uint8_t Projection = 0x01;
    static constexpr uint8_t Load = 0x02;
    static constexpr uint32_t ViewportAddress = 0x200;
    static constexpr uint32_t VertexAddress = 0x2000;

    GeometryTest() {
        lumara_test::setMicrocodeBits(rsp(), CullBoth, CullFront, Projection, Load, 0x04, 0x200000);
        rdp().setColorImage(0, 2, 320, 0x1000);
        rdp().setScissor(0, 0, 0, 1280, 960);
        loadMatrix(Lumara::Matrix4::identity(), Load, 0x100);
        // x and y in pixels from the centre, z into [-1, 1] over ±1000.
        Lumara::Matrix4 ortho;
        ortho.m[0] = 1.0f / 160.0f;
        ortho.m[5] = 1.0f / 120.0f;
        ortho.m[10] = 1.0f / 1000.0f;
        ortho.m[15] = 1.0f;
        loadMatrix(ortho, Projection | Load, 0x140);
        setViewport(160, 120, 160, 120);
    }

    Lumara::RSP& rsp() { return *state.rsp; }

    void loadMatrix(const Lumara::Matrix4& m, uint8_t params, uint32_t address) {
        rsp().applyMatrix(m.m, address, params);
    }

    // Scale and translate in pixels; z scale and translate 511/1024.
    void setViewport(int16_t scaleX, int16_t scaleY, int16_t translateX, int16_t translateY) {
        writeHalfwords(ViewportAddress, {int16_t(scaleX * 4), int16_t(scaleY * 4), 511, 0,
                                         int16_t(translateX * 4), int16_t(translateY * 4), 511, 0});
        rsp().setViewport(ViewportAddress, 2048, 0, 0);
    }

    void writeHalfwords(uint32_t address, std::initializer_list<int16_t> values) {
        for (int16_t v : values) {
            vexil::guest::write_u16(rdram.data(), 0x80000000u | address, static_cast<uint16_t>(v));
            address += 2;
        }
    }

    void writeWord(uint32_t address, uint32_t value) {
        vexil::guest::write_u32(rdram.data(), 0x80000000u | address, value);
    }

    // One 16-byte console vertex: x, y, z, flag, s, t, then r, g, b, a.
    void writeVertex(uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s = 0, int16_t t = 0,
                     uint32_t rgba = 0xFFFFFFFF) {
        writeHalfwords(address, {x, y, z, 0, s, t});
        writeWord(address + 12, rgba);
    }

    // Vertices 0, 1, 2 of a triangle with the given pixel offsets from the centre, loaded into
    // slots 0 to 2.
    void loadTriangle(std::initializer_list<std::array<int16_t, 2>> corners) {
        uint32_t address = VertexAddress;
        for (const auto& c : corners) {
            writeVertex(address, c[0], c[1], 0);
            address += 16;
        }
        rsp().loadVertices(VertexAddress, static_cast<uint32_t>(corners.size()), 0);
    }

    // The draw calls closed so far into the current pair, in order.
    std::vector<Lumara::DrawCall> closedDrawCalls() {
        std::vector<Lumara::DrawCall> calls;
        const Lumara::FramebufferPair& pair = state.currentFramebufferPair();
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Lumara::Projection& projection = pair.projections[p];
            calls.insert(calls.end(), projection.drawCalls.begin(),
                         projection.drawCalls.begin() + projection.drawCallCount);
        }
        return calls;
    }
};

} // namespace lumara_test
