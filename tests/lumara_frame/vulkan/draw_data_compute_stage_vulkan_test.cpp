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

// The per-vertex records the vertex stage reads by index: lights (directional, point, ambient last),
// fog and look-at records, each vertex pointing at other ones, and indices past the end of the
// buffers (which grow past the records they hold) turning the record off. Under an identity world
// transform every normal is the one its bytes give.
TEST_F(DrawDataComputeStageTest, LightsFogAndLookAtsComeFromTheVertexsOwnRecords) {
    DisplayListFrame side;
    Lumara::Workload& frame = side.build();
    ASSERT_EQ(frame.vertexCount(), 4u);
    frame.worldTransforms.assign(frame.worldTransforms.size(), Lumara::Matrix4::identity());
    const float* p0 = &frame.positions[0];
    // Vertex 0: lit by lights 1 to 3 (light 0 is another vertex's): one along its normal (0, 0, 1)
    // at length 2, one point light 3 units above it with linear attenuation 8 (so 24 / 8 = 3 over
    // the distance), the ambient light last.
    frame.rspLights = {
        Lumara::RSPLight{{0, 0, -1}, {0.9f, 0.9f, 0.9f}, {}, {}},
        Lumara::RSPLight{{0, 0, 2}, {0.5f, 0.25f, 0.0f}, {}, {}},
        Lumara::RSPLight{{p0[0], p0[1], p0[2] + 3.0f}, {0.0f, 0.3f, 0.6f}, {}, {0, 8, 0}},
        Lumara::RSPLight{{}, {0.1f, 0.2f, 0.3f}, {}, {}},
    };
    frame.fogs = {Lumara::FogRecord{0.0f, 51.0f}, Lumara::FogRecord{0.0f, 102.0f}};
    frame.lookAts = {Lumara::LookAt{{1, 0, 0}, {0, 1, 0}}, Lumara::LookAt{{0, 0, 1}, {0, 0, -1}}};
    frame.colors = {0, 0, 127, 200, 0, 0, 127, 10, 0, 0, 127, 20, 40, 80, 120, 160};
    frame.lightIndices = {1, 0, 0, 1000};
    frame.lightCounts = {3, 0, 0, 2};                      // vertex 3's range is past the end: unlit
    frame.lookAtIndices = {0, 4 * 1 + 1, 4 * 1000 + 1, 0}; // vertex 2's record is past the end
    frame.fogIndices = {0, 2, 1, 1000};                    // vertex 3's record is past the end

    Lumara::DrawDataComputeStage stage(device_.get());
    Uploads uploads(device_.get());
    upload(frame, uploads);
    stage.prepare(worker_.get(), frame, frame.bufferPairs, frame.outputBuffers, 0.0f, 1.0f);
    stage.record(worker_.get(), *library_, frame.outputBuffers);
    auto colors = readBack(frame.outputBuffers[Lumara::Workload::Colors].buffer.get(), 64);
    auto texcoords = readBack(frame.outputBuffers[Lumara::Workload::TextureCoordinates].buffer.get(), 32);
    uploads.wait();
    run();

    float shade[16], tc[8];
    std::memcpy(shade, bufferBytes(*colors, sizeof(shade)).data(), sizeof(shade));
    std::memcpy(tc, bufferBytes(*texcoords, sizeof(tc)).data(), sizeof(tc));
    // Vertex 0 lit: 0.5 + 0 + 0.1, 0.25 + 0.1 + 0.2, 0 + 0.2 + 0.3; vertices 1 and 2 fogged by
    // records 1 (102 / 255) and 0 (51 / 255); vertex 3 as its bytes say.
    const float expected[4][4] = {{0.6f, 0.55f, 0.5f, 200 / 255.0f},
                                  {0.0f, 0.0f, 127 / 255.0f, 0.4f},
                                  {0.0f, 0.0f, 127 / 255.0f, 0.2f},
                                  {40 / 255.0f, 80 / 255.0f, 120 / 255.0f, 160 / 255.0f}};
    for (uint32_t v = 0; v < 4; ++v) {
        for (uint32_t c = 0; c < 4; ++c) EXPECT_NEAR(shade[4 * v + c], expected[v][c], 1e-5) << v << " " << c;
    }
    // Vertex 1's look-at record 1 turns s and t to 1 and -1 along the normal: (1, 0) after the scale.
    EXPECT_NEAR(tc[2], 1.0f, 1e-5);
    EXPECT_NEAR(tc[3], 0.0f, 1e-5);
    EXPECT_EQ(tc[4], frame.texcoords[4]) << "a look-at past the end leaves the coordinates";
    EXPECT_EQ(tc[5], frame.texcoords[5]);
}

} // namespace draw_data_compute_stage_vulkan_test
} // namespace ferrin_test
