// The draw-data compute stage on lavapipe over a frame the display-list side built: vertices loaded
// under a perspective projection and a turned modelview, two of them then moved on screen by vertex
// commands; the GPU's screen positions must be the display-list side's own.
#include "tests/lumara_dl/geometry_fixture.h"
#include "tests/lumara_frame/vulkan/worker_compute_fixture.h"

#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/draw_data_compute_stage.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ferrin_test {
namespace draw_data_compute_stage_vulkan_test {

// The display-list side of the frame, driven outside its own test harness.
class DisplayListFrame : public lumara_test::GeometryTest {
public:
    void TestBody() override {}

    // Four vertices seen from 500 units away, turned about y, then vertex 1 moved to (100.25, 50.75)
    // and vertex 2 given depth 0.5.
    Lumara::Workload& build() {
        Lumara::Matrix4 perspective; // rows: a point is multiplied from the left
        perspective.m[0] = 1.5f;
        perspective.m[5] = 2.0f;
        perspective.m[10] = -1.02f;
        perspective.m[11] = -1.0f;
        perspective.m[14] = -20.2f;
        perspective.m[15] = 0.0f;
        loadMatrix(perspective, Projection | Load, 0x140);
        Lumara::Matrix4 modelview;
        modelview.m[0] = 0.6f;
        modelview.m[2] = -0.8f;
        modelview.m[5] = 1.0f;
        modelview.m[8] = 0.8f;
        modelview.m[10] = 0.6f;
        modelview.m[14] = -500.0f;
        modelview.m[15] = 1.0f;
        loadMatrix(modelview, Load, 0x100);
        writeVertex(VertexAddress, -100, 50, 20, 0, 0, 0x11223344);
        writeVertex(VertexAddress + 16, 80, -60, -30, 0, 0, 0x55667788);
        writeVertex(VertexAddress + 32, 0, 0, 0, 0, 0, 0x99AABBCC);
        writeVertex(VertexAddress + 48, 120, 110, 70, 0, 0, 0xDDEEFF00);
        rsp().loadVertices(VertexAddress, 4, 0);
        rsp().modifyVertex(1, 0x18, (401u << 16) | 203u);
        rsp().modifyVertex(2, 0x1C, 0x8000u);
        return workload();
    }
};

class DrawDataComputeStageTest : public WorkerComputePassTest {
protected:
    // The frame's draw data and transforms, uploaded by the worker's command list.
    struct Uploads {
        explicit Uploads(ferrin::RenderDevice* device) : drawData(device), transforms(device) {}
        void wait() {
            drawData.wait();
            transforms.wait();
        }
        Lumara::BufferUploader drawData;
        Lumara::BufferUploader transforms;
    };

    void upload(Lumara::Workload& frame, Uploads& uploads) {
        frame.updateDrawDataRanges();
        frame.uploadDrawData(worker_.get(), &uploads.drawData);
        frame.uploadTransformData(worker_.get(), &uploads.transforms);
        frame.createDrawBuffers(worker_.get());
        for (Lumara::BufferUploader* uploader : {&uploads.drawData, &uploads.transforms}) {
            uploader->commandListBeforeBarriers(worker_.get());
            uploader->commandListCopyResources(worker_.get());
            uploader->commandListAfterBarriers(worker_.get());
        }
    }
};

TEST_F(DrawDataComputeStageTest, ScreenPositionsAreTheDisplayListSidesOwn) {
    DisplayListFrame side;
    Lumara::Workload& frame = side.build();
    ASSERT_EQ(frame.vertexCount(), 4u);
    ASSERT_EQ(frame.modifyPositions.size(), 4u);

    Lumara::DrawDataComputeStage stage(device_.get());
    Uploads uploads(device_.get());
    upload(frame, uploads);
    stage.prepare(worker_.get(), frame, frame.bufferPairs, frame.outputBuffers, 0.0f, 1.0f);
    EXPECT_EQ(stage.vertexStart, 0u);
    EXPECT_EQ(stage.vertexCount, 4u);
    EXPECT_EQ(stage.modifyCount, 2u);
    EXPECT_EQ(frame.outputBuffers[Lumara::Workload::ScreenPositions].written, 64u);
    EXPECT_EQ(frame.outputBuffers[Lumara::Workload::TextureCoordinates].written, 32u);
    stage.record(worker_.get(), *library_, frame.outputBuffers);
    auto positions = readBack(frame.outputBuffers[Lumara::Workload::ScreenPositions].buffer.get(), 64);
    auto colors = readBack(frame.outputBuffers[Lumara::Workload::Colors].buffer.get(), 64);
    uploads.wait();
    run();

    float gpu[16], shade[16];
    std::memcpy(gpu, bufferBytes(*positions, sizeof(gpu)).data(), sizeof(gpu));
    std::memcpy(shade, bufferBytes(*colors, sizeof(shade)).data(), sizeof(shade));
    for (uint32_t v = 0; v < 4; ++v) {
        const Lumara::Float4& cpu = frame.screenPositions[v];
        EXPECT_NEAR(gpu[4 * v], cpu.x, 1e-4) << "vertex " << v;
        EXPECT_NEAR(gpu[4 * v + 1], cpu.y, 1e-4) << "vertex " << v;
        EXPECT_NEAR(gpu[4 * v + 2], cpu.z, 1e-4) << "vertex " << v;
        for (uint32_t c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(shade[4 * v + c], frame.colors[4 * v + c] / 255.0f) << "vertex " << v << " byte " << c;
        }
    }
    EXPECT_EQ(gpu[4], 100.25f);
    EXPECT_EQ(gpu[5], 50.75f);
    EXPECT_EQ(gpu[10], 0.5f);

    // With nothing new, a second preparation records nothing for the vertices.
    stage.prepare(worker_.get(), frame, frame.bufferPairs, frame.outputBuffers, 0.0f, 1.0f);
    EXPECT_EQ(stage.vertexStart, 4u);
    EXPECT_EQ(stage.vertexCount, 0u);
}

// A frame between two workloads (previous weight 0, current 0.5) moves a vertex only by its delta:
// without one it stays where the display list put it, at its full size.
TEST_F(DrawDataComputeStageTest, AnInterpolatedFrameKeepsAVertexWithoutADelta) {
    DisplayListFrame side;
    Lumara::Workload& frame = side.build();
    Lumara::DrawDataComputeStage stage(device_.get());
    Uploads uploads(device_.get());
    upload(frame, uploads);
    stage.prepare(worker_.get(), frame, frame.bufferPairs, frame.outputBuffers, 0.0f, 0.5f);
    stage.record(worker_.get(), *library_, frame.outputBuffers);
    auto positions = readBack(frame.outputBuffers[Lumara::Workload::ScreenPositions].buffer.get(), 64);
    uploads.wait();
    run();

    float gpu[16];
    std::memcpy(gpu, bufferBytes(*positions, sizeof(gpu)).data(), sizeof(gpu));
    for (uint32_t v : {0u, 3u}) {
        const Lumara::Float4& cpu = frame.screenPositions[v];
        EXPECT_NEAR(gpu[4 * v], cpu.x, 1e-4) << "vertex " << v;
        EXPECT_NEAR(gpu[4 * v + 1], cpu.y, 1e-4) << "vertex " << v;
        EXPECT_NEAR(gpu[4 * v + 2], cpu.z, 1e-4) << "vertex " << v;
    }
}

} // namespace draw_data_compute_stage_vulkan_test
} // namespace ferrin_test
