// Loads seeded random vertices through the geometry state under random modelview and perspective
// matrices, viewports and texture scales, and prints the inputs with the clip positions, screen
// positions and texture coordinates the load produced, one record a line, for vertex_load_oracle.py
// to recompute with numpy.
#include "lumara/frame/matrix_math.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"
#include "tests/lumara_dl/microcode_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t viewportAddress = 0x200;
constexpr uint32_t vertexAddress = 0x2000;
constexpr uint32_t verticesPerRecord = 8;

// The seed is taken by reference and shared by every draw, so adding or reordering calls changes
// all later records for the same SEED. Draws listed in a braced initializer run left to right; as
// function arguments their order would be unspecified.
float uniform(uint32_t& seed, float low, float high) {
    return low + Lumara::randomFloat(seed) * (high - low);
}

// Both bounds must fit in int16_t, as the cast does not clamp. Rounding to nearest gives the two
// end values about half the chance of the others.
int16_t uniformInt(uint32_t& seed, int low, int high) {
    return static_cast<int16_t>(std::lround(uniform(seed, float(low), float(high))));
}

// Near the identity with a translation that keeps every vertex in front of the eye.
Lumara::Matrix4 randomModelView(uint32_t& seed) {
    Lumara::Matrix4 m = Lumara::Matrix4::identity();
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) m.m[row * 4 + column] += uniform(seed, -0.5f, 0.5f);
    }
    m.m[12] = uniform(seed, -50, 50);
    m.m[13] = uniform(seed, -50, 50);
    // With coordinates up to 100 in size, the rotation part adds at most 50 + 50 + 150 = 250 to z.
    // Eye z therefore stays between -850 and -50, beyond the largest near plane, 20, and short of
    // the smallest far plane, 1000.
    m.m[14] = uniform(seed, -600, -300);
    return m;
}

Lumara::Matrix4 randomPerspective(uint32_t& seed) {
    const float f = 1.0f / std::tan(uniform(seed, 0.3f, 0.8f));
    const float aspect = uniform(seed, 1.0f, 2.0f);
    const float nearPlane = uniform(seed, 1, 20), farPlane = uniform(seed, 1000, 5000);
    // The entries not assigned below have to be zero, m[15] among them, so this relies on a
    // default-constructed Matrix4 being zeroed.
    Lumara::Matrix4 p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    // Together with m[14] this maps the near plane to z / w = -1 and the far plane to 1, with w =
    // -z from m[11].
    p.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    return p;
}

void print(const char* name, const float* values, int count) {
    std::printf("%s", name);
    // Nine significant digits are enough to read back exactly the same float.
    for (int i = 0; i < count; ++i) std::printf(" %.9g", values[i]);
    std::printf("\n");
}

void printInts(const char* name, const int16_t* values, int count) {
    std::printf("%s", name);
    for (int i = 0; i < count; ++i) std::printf(" %d", values[i]);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vertex_load_dump SEED COUNT\n");
        return 2;
    }
    uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0));
    const int count = std::atoi(argv[2]);
    std::vector<uint8_t> rdram(1 << 16);
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::State state(rdram.data(), &miInterrupt, nullptr, static_cast<uint32_t>(rdram.size()));
    Lumara::StateServices services;
    services.workloadQueue = &queue;
    state.setup(services);
    Lumara::RSP& rsp = *state.rsp;
    const auto write16 = [&](uint32_t address, int16_t value) {
        vexil::guest::write_u16(rdram.data(), 0x80000000u | address, static_cast<uint16_t>(value));
    };
    for (int record = 0; record < count; ++record) {
        rsp.reset();
        // This has to follow the reset and precede the matrices: it makes 0x01 the projection bit
        // and 0x02 the load bit, so 0x02 below loads the modelview and 0x03 the projection.
        lumara_test::setMicrocodeBits(rsp, 0x600, 0x200, 0x01, 0x02, 0x04, 0);
        state.workload().resetAll();
        const Lumara::Matrix4 modelView = randomModelView(seed);
        const Lumara::Matrix4 projection = randomPerspective(seed);
        rsp.applyMatrix(modelView.m, 0x100, 0x02);
        rsp.applyMatrix(projection.m, 0x140, 0x03);
        // Scale x, y, z, then translate x, y, z, as the console's viewport record holds them.
        const int16_t viewport[6] = {uniformInt(seed, 200, 1400), uniformInt(seed, -1000, 1000),
                                     uniformInt(seed, 100, 1023), uniformInt(seed, 0, 2560),
                                     uniformInt(seed, 0, 1920),   uniformInt(seed, 0, 1023)};
        // Scale and translation each take four halfwords, so the translation starts at offset 8.
        // The fourth halfword of each is not written and stays zero.
        for (int i = 0; i < 3; i++) {
            write16(viewportAddress + 2 * i, viewport[i]);
            write16(viewportAddress + 8 + 2 * i, viewport[3 + i]);
        }
        rsp.setViewport(viewportAddress, 2048, 0, 0);
        // Doubling reaches the even values from 0 to 65534, since int16_t alone could not hold
        // scales above 32767.
        const auto scaleS = static_cast<uint16_t>(uniformInt(seed, 0, 32767) * 2);
        const auto scaleT = static_cast<uint16_t>(uniformInt(seed, 0, 32767) * 2);
        rsp.setTexture(0, 0, 1, scaleS, scaleT);
        int16_t vertices[verticesPerRecord][5];
        for (uint32_t v = 0; v < verticesPerRecord; v++) {
            for (int i = 0; i < 3; i++) vertices[v][i] = uniformInt(seed, -100, 100);
            for (int i = 3; i < 5; i++) vertices[v][i] = uniformInt(seed, -32768, 32767);
            const uint32_t address = vertexAddress + 16 * v;
            for (int i = 0; i < 3; i++) write16(address + 2 * i, vertices[v][i]);
            // Texture coordinates sit at offsets 8 and 10 of the 16-byte record. The halfword at 6
            // and the last four bytes are left zero.
            write16(address + 8, vertices[v][3]);
            write16(address + 10, vertices[v][4]);
        }
        rsp.loadVertices(vertexAddress, verticesPerRecord, 0);

        const Lumara::Workload& workload = state.workload();
        print("modelview", modelView.m, 16);
        print("projection", projection.m, 16);
        printInts("viewport", viewport, 6);
        const float scales[2] = {float(scaleS), float(scaleT)};
        print("scales", scales, 2);
        for (uint32_t v = 0; v < verticesPerRecord; v++) {
            // The slot number is not the place in the lists, so the outputs are looked up through
            // vertexIndices.
            const uint32_t n = rsp.vertexIndices[v];
            printInts("vertex", vertices[v], 5);
            print("clip", &workload.clipPositions[n].x, 4);
            print("screen", &workload.screenPositions[n].x, 3);
            print("texcoord", &workload.texcoords[2 * n], 2);
        }
    }
    return 0;
}
