// Vertex loads of the 16-byte form: RSP::loadVertices per vertex (slots, the per-vertex lists, clip
// and screen positions, texture coordinates) against a plain 4x4 transform of the same vertices into
// a list in the same run. The ratio is the figure to watch.
#include "bench/bench_timing.h"
#include "lumara/frame/matrix_math.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"
#include "tests/lumara_dl/microcode_settings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using zanth_bench::seconds;

void BM_VertexLoadVersusTransform(benchmark::State& bench) {
    constexpr uint32_t loadsPerFrame = 2000;
    constexpr uint32_t verticesPerLoad = 32;
    constexpr uint32_t vertexAddress = 0x2000;
    std::vector<uint8_t> rdram(1 << 16);
    // Writes 32 vertices of 16 bytes, from 0x2000 up to 0x2200: x, y and z as 16-bit values, two
    // bytes left zero, the texture coordinates, then the colour. Negative z is stored in two's
    // complement.
    for (uint32_t v = 0; v < verticesPerLoad; v++) {
        const uint32_t address = 0x80000000u | (vertexAddress + 16 * v);
        vexil::guest::write_u16(rdram.data(), address, static_cast<uint16_t>(v * 3));
        vexil::guest::write_u16(rdram.data(), address + 2, static_cast<uint16_t>(v * 5));
        vexil::guest::write_u16(rdram.data(), address + 4, static_cast<uint16_t>(-100 - int(v)));
        // Puts v * 32 into both halves at once; the largest, 31 * 32 = 992, does not carry into
        // the upper half.
        vexil::guest::write_u32(rdram.data(), address + 8, v * 0x00200020u);
        vexil::guest::write_u32(rdram.data(), address + 12, 0xFF8040FFu);
    }
    uint32_t miInterrupt = 0;
    // The queue, the memory and the interrupt word are declared before the state that points to
    // them, so they outlive it.
    Lumara::WorkloadQueue queue;
    Lumara::State state(rdram.data(), &miInterrupt, nullptr, static_cast<uint32_t>(rdram.size()));
    Lumara::StateServices services;
    services.workloadQueue = &queue;
    state.setup(services);
    Lumara::RSP& rsp = *state.rsp;
    lumara_test::setMicrocodeBits(rsp, 0x600, 0x200, 0x01, 0x02, 0x04, 0);
    Lumara::Matrix4 modelView = Lumara::Matrix4::identity();
    // Moves z from -100..-131 to -400..-431. With the projection's unset entries at zero, w
    // becomes -z, so the first vertex has w = 400 and clip z = 398.8. The vertices stay inside the
    // clip volume.
    modelView.m[14] = -300.0f;
    Lumara::Matrix4 projection;
    projection.m[0] = 1.2f;
    projection.m[5] = 1.6f;
    projection.m[10] = -1.002f;
    projection.m[11] = -1.0f;
    projection.m[14] = -2.0f;
    rsp.applyMatrix(modelView.m, 0x100, 0x02);
    rsp.applyMatrix(projection.m, 0x140, 0x03);
    rsp.setTexture(0, 0, 1, 0x8000, 0x8000);
    // Model-view first, then projection, multiplied once here so that the plain side does a single
    // transform per vertex.
    const Lumara::Matrix4 combined = Lumara::multiplyMatrix(modelView, projection);

    std::vector<Lumara::Float4> transformed;
    // Room for the 64,000 results of one iteration; clear() keeps it, so push_back does not
    // allocate while timed.
    transformed.reserve(size_t{loadsPerFrame} * verticesPerLoad);
    double loadSeconds = 0;
    double transformSeconds = 0;
    for (auto _ : bench) {
        // Both resets belong together: the lists start empty, and the pair index does not carry
        // over from the previous iteration.
        state.workload().resetAll();
        rsp.projectionPairIndex = -1;
        loadSeconds += seconds([&] {
            for (uint32_t i = 0; i < loadsPerFrame; i++) rsp.loadVertices(vertexAddress, verticesPerLoad, 0);
        });
        benchmark::DoNotOptimize(state.workload().screenPositions.data());
        transformed.clear();
        transformSeconds += seconds([&] {
            for (uint32_t i = 0; i < loadsPerFrame; i++) {
                for (uint32_t v = 0; v < verticesPerLoad; v++) {
                    // The same position as the one written to guest memory, computed from v, so
                    // this side reads no guest memory.
                    const Lumara::Float4 p{float(v * 3), float(v * 5), float(-100 - int(v)), 1.0f};
                    transformed.push_back(Lumara::transformPoint(p, combined));
                }
            }
            benchmark::DoNotOptimize(transformed.data());
        });
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * loadsPerFrame * verticesPerLoad);
    bench.counters["load_to_transform_ratio"] = transformSeconds > 0 ? loadSeconds / transformSeconds : 0.0;
}
BENCHMARK(BM_VertexLoadVersusTransform);

} // namespace
