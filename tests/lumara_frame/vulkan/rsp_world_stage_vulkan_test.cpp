// The RSP world stage on lavapipe: a matched workload's vertices, uploaded with their world
// transforms at the frame's two weights through the world-transform family, must come out in world
// space as the row-vector products of their positions at those weights, with normals through the
// inverse transposes.
#include "tests/lumara_frame/vulkan/worker_compute_fixture.h"

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/rsp_world_stage.h"
#include "lumara/frame/upload_families.h"
#include "lumara/frame/workload.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace ferrin_test {
namespace rsp_world_stage_vulkan_test {

// Builds one workload of five vertices, runs the compute stage on it and compares the world
// positions, velocities and normals read back with the same sums done on the CPU. Vertex data and
// matrices travel through two separate uploaders, whose copies are recorded on the worker's list
// ahead of the dispatch that reads them. The stage is then prepared, which fixes the vertex range
// and the push constants, and recorded. The results can be read once both uploaders have finished
// and run() has submitted the list.
constexpr float previousWeight = 0.25f;
constexpr float currentWeight = 0.5f;

// Takes the sixteen values row by row, with the translation in the last four. The copy does not
// check the count.
Lumara::Matrix4 matrix(std::initializer_list<float> values) {
    Lumara::Matrix4 m;
    std::copy(values.begin(), values.end(), m.m);
    return m;
}

// The row vector (x, y, z, w) times the row-major matrix.
std::array<float, 4> times(const std::array<float, 4>& v, const Lumara::Matrix4& m) {
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) out[c] += v[r] * m.m[r * 4 + c];
    }
    return out;
}

using RSPWorldStageTest = WorkerComputePassTest;

TEST_F(RSPWorldStageTest, VerticesReachWorldSpaceAtBothWeights) {
    // The family finds workloads by slot in this array, so the workload under test has to be
    // element 0, matching the slot number and the valid record set below.
    std::array<Lumara::Workload, 4> workloads;
    Lumara::Workload& w = workloads[0];
    // Five vertices: moving and still ones under a turn and a scaled shift, and one whose transform
    // index lies beyond the matrices (it reads matrix 0).
    w.positions = {10, 20, 30, -4, 8, 2, 0, 0, 0, 1, -2, 3, 7, 7, 7};
    w.velocities = {1, -2, 0.5f, 0, 0, 0, 4, 4, -4, 0, 0, 0, -1, 0, 2};
    // The first three bytes of each colour are a signed normal: 127 is 1 and 0x81 is -1. The last
    // vertex has a zero normal, which covers the case that cannot be normalised.
    w.colors = {127, 0, 0, 255, 0, 127, 0, 255, 0, 0, 0x81, 255, 90, 90, 0, 255, 0, 0, 0, 255};
    w.worldIndices = {0, 1, 0, 1, 7};
    const Lumara::Matrix4 turn = matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1});
    const Lumara::Matrix4 shift = matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, -1, 2, 3, 1});
    w.worldTransforms = {turn, shift};
    // The family's arrays as the interpolation left them: the previous weight's transforms differ.
    w.currentWorldTransforms = {turn, shift};
    // The matrices differ between the two weights, so even a still vertex gets a world velocity.
    // Vertex 3 at (1, -2, 3) goes from (-1, -4, 2.5) to (1, -4, 4.5), a velocity of (2, 0, 2).
    w.previousWorldTransforms = {matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, -6, 7, 1}),
                                 matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, -3, 2, 1, 1})};
    w.invTWorldTransforms = {Lumara::inverseTranspose(turn), Lumara::inverseTranspose(shift)};
    constexpr uint32_t vertices = 5;

    w.updateDrawDataRanges();
    Lumara::BufferUploader drawData(device_.get());
    w.uploadDrawData(worker_.get(), &drawData);
    Lumara::UploadFamily family;
    family.setup(worker_.get());
    Lumara::DrawCallGroupSet current, previous;
    current.workloadSlots = {0};
    current.workloadRecords.resize(4);
    current.workloadRecords[0].valid = true;
    Lumara::UploadFamily::Context familyContext;
    familyContext.worker = worker_.get();
    familyContext.workloads = workloads.data();
    familyContext.currentGroups = &current;
    familyContext.previousGroups = &previous;
    family.uploadWorldTransforms(familyContext);
    w.createDrawBuffers(worker_.get());
    // Both uploaders go through the same three steps in this order, so the copies lie between
    // their barriers and come before the dispatch.
    for (Lumara::BufferUploader* uploader : {&drawData, family.uploader()}) {
        uploader->commandListBeforeBarriers(worker_.get());
        uploader->commandListCopyResources(worker_.get());
        uploader->commandListAfterBarriers(worker_.get());
    }

    Lumara::RSPWorldStage stage(device_.get());
    const Lumara::RSPWorldStage::Context context{worker_.get(), &w, &w.bufferPairs, &w.outputBuffers,
                                                 currentWeight, previousWeight};
    stage.prepare(context);
    EXPECT_EQ(stage.pushConstants.vertexStart, 0u);
    EXPECT_EQ(stage.pushConstants.vertexCount, vertices);
    EXPECT_EQ(stage.pushConstants.prevFrameWeight, previousWeight);
    EXPECT_EQ(stage.pushConstants.curFrameWeight, currentWeight);
    for (uint32_t output : {Lumara::Workload::WorldPositions, Lumara::Workload::WorldNormals,
                            Lumara::Workload::WorldVelocities}) {
        // prepare() already counts the output as written, before anything is recorded: four floats
        // for each of five vertices, 80 bytes. The second prepare() at the end depends on this
        // count.
        EXPECT_EQ(w.outputBuffers[output].written, 16u * vertices) << "output " << output;
    }
    stage.record(worker_.get(), *library_, w.outputBuffers);
    constexpr uint64_t bytes = 16 * vertices;
    auto positions = readBack(w.outputBuffers[Lumara::Workload::WorldPositions].buffer.get(), bytes);
    auto normals = readBack(w.outputBuffers[Lumara::Workload::WorldNormals].buffer.get(), bytes);
    auto velocities = readBack(w.outputBuffers[Lumara::Workload::WorldVelocities].buffer.get(), bytes);
    // The recorded copies read from the uploaders' memory, so both must have finished before run()
    // submits the list.
    drawData.wait();
    family.uploader()->wait();
    run();

    float gpuPositions[4 * vertices], gpuNormals[4 * vertices], gpuVelocities[4 * vertices];
    std::memcpy(gpuPositions, bufferBytes(*positions, bytes).data(), bytes);
    std::memcpy(gpuNormals, bufferBytes(*normals, bytes).data(), bytes);
    std::memcpy(gpuVelocities, bufferBytes(*velocities, bytes).data(), bytes);
    for (uint32_t v = 0; v < vertices; ++v) {
        // Repeats the stage's rule for an index past the last matrix: vertex 4 has index 7 and
        // uses matrix 0.
        const uint32_t k = w.worldIndices[v] < 2 ? w.worldIndices[v] : 0;
        const auto at = [&](float weight) {
            std::array<float, 4> p{0, 0, 0, 1};
            // Steps back along the velocity by the part of the frame still to come. Vertex 0 has x
            // = 10 and velocity 1, so x is 9.5 at weight 0.5 and 9.25 at weight 0.25.
            for (int i = 0; i < 3; ++i) p[i] = w.positions[3 * v + i] - w.velocities[3 * v + i] * (1 - weight);
            return p;
        };
        const auto now = times(at(currentWeight), w.currentWorldTransforms[k]);
        const auto before = times(at(previousWeight), w.previousWorldTransforms[k]);
        std::array<float, 4> normal{0, 0, 0, 0};
        // The max() is for -128, which would otherwise give a value just below -1.
        for (int i = 0; i < 3; ++i) normal[i] = std::max(static_cast<int8_t>(w.colors[4 * v + i]) / 127.0f, -1.0f);
        normal = times(normal, w.invTWorldTransforms[k]);
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(gpuPositions[4 * v + i], now[i], 1e-4) << "vertex " << v << " axis " << i;
            EXPECT_NEAR(gpuVelocities[4 * v + i], now[i] - before[i], 1e-4) << "vertex " << v << " axis " << i;
            // Vertex 3 has equal x and y, and the shift scales them by 2 and 3, so the inverse
            // transpose turns its normal to about (0.832, 0.555, 0). A zero normal must stay zero
            // instead of being divided by its length.
            EXPECT_NEAR(gpuNormals[4 * v + i], length > 0 ? normal[i] / length : 0.0f, 1e-5)
                << "vertex " << v << " axis " << i;
        }
    }

    // With nothing new, a second preparation leaves nothing to dispatch.
    stage.prepare(context);
    EXPECT_EQ(stage.pushConstants.vertexStart, vertices);
    EXPECT_EQ(stage.pushConstants.vertexCount, 0u);
}

} // namespace rsp_world_stage_vulkan_test
} // namespace ferrin_test
