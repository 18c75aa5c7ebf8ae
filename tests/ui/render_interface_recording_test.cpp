// The menus' render interface on the recording device: how its vertex buffer grows and retires, and
// the eight-sample path (its own target, the resolve and the composite) that lavapipe does not offer.
#include "tests/support/recording_device.h"

#include "ui/rml_render_interface_impl.h"
#include "ui/rml_render_interface_lumara.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zanthui {
namespace render_interface_recording_test {

using ferrin_recording::RecordedCommand;
using ferrin_recording::RecordingBuffer;
using ferrin_recording::RecordingCommandList;

// Runs the menu renderer against a device that notes commands instead of drawing, so tests can
// read what was recorded and which buffers exist. Each test calls start first, because the sample
// count has to be settled before the renderer is initialised.
class RecordedMenuFrames : public ::testing::Test {
protected:
    void start(bool eightSamples) {
        auto* device = static_cast<ferrin_recording::RecordingDevice*>(device_.get());
        // The device must offer eight samples before init runs, since init settles the sample
        // count the renderer works with.
        if (eightSamples) device->sampleCounts |= ferrin::RenderSampleCount::COUNT_8;
        menu_.init(&interface_, device_.get());
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
    }
    void TearDown() override {
        // The renderer goes first, then the list and the queue, while the device is still alive.
        // The journal is read last, so faults caused by the releases count too.
        menu_.reset();
        list_.reset();
        queue_.reset();
        EXPECT_TRUE(recording().journal.faults().empty());
    }
    ferrin_recording::RecordingDevice& recording() {
        return static_cast<ferrin_recording::RecordingDevice&>(*device_);
    }
    const std::vector<RecordedCommand>& commands() {
        return static_cast<RecordingCommandList&>(*list_).commands();
    }
    // The pointers lead into the list's own command vector, so they are to be read before anything
    // more is recorded.
    std::vector<const RecordedCommand*> named(const std::string& name) {
        std::vector<const RecordedCommand*> found;
        for (const RecordedCommand& command : commands()) {
            if (command.name == name) found.push_back(&command);
        }
        return found;
    }
    // Begin starts the command record afresh, so after this call named() sees this frame only. An
    // empty function gives a frame without draws.
    void frame(std::uint32_t width, std::uint32_t height, const std::function<void()>& draws = {}) {
        list_->begin();
        menu_.beginFrame(list_.get(), width, height);
        if (draws) draws();
        menu_.endFrame(list_.get(), nullptr);
        list_->end();
    }

    // The device is created from the interface by its initialiser, so the interface has to be
    // declared before it.
    ferrin_recording::RecordingInterface interface_;
    std::unique_ptr<ferrin::RenderDevice> device_ = interface_.createDevice("");
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    RmlRenderInterface_Lumara menu_;
};

// 600 vertices of 20 bytes need 12000 bytes, more than the 10240 the buffer starts with. The new
// one holds 18000, half as much again as needed. The old buffer is kept for the rest of the frame,
// because commands already recorded may still refer to it.
TEST_F(RecordedMenuFrames, SixHundredVerticesReplaceTheVertexBufferWhichIsRetiredUntilTheNextFrame) {
    start(false);
    RmlRenderInterface_Lumara_impl& ri = *menu_.impl();
    EXPECT_EQ(ri.sampleCount(), 1u);
    EXPECT_EQ(ri.vertexBuffer().capacity, 10240u);
    EXPECT_EQ(ri.indexBuffer().capacity, 4096u);
    // This address is only compared later and never followed, as the buffer behind it is released
    // by the next frame.
    const ferrin::RenderBuffer* first = ri.vertexBuffer().buffer.get();

    std::vector<zanth::doc::Vertex> vertices(600);
    for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i].position = {float(i), float(i) / 2};
    const std::vector<std::uint32_t> indices = {0, 1, 2};
    // The frame is written out instead of using frame(), because the retired buffer has to be
    // counted while the frame is still open.
    list_->begin();
    menu_.beginFrame(list_.get(), 640, 360);
    ri.RenderGeometry(vertices.data(), 600, indices.data(), 3, 0, {});
    EXPECT_EQ(ri.vertexBuffer().capacity, 18000u);
    EXPECT_NE(ri.vertexBuffer().buffer.get(), first);
    EXPECT_EQ(ri.retiredBufferCount(), 1u);
    const auto views = named("setVertexBuffers");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->objects[0], ri.vertexBuffer().buffer.get());
    EXPECT_EQ(views[0]->values,
              (std::vector<std::uint64_t>{0, 1, 0, 12000, 20})); // slot 0, one view, offset 0, size, stride
    menu_.endFrame(list_.get(), nullptr);
    list_->end();
    // The bytes are compared from the start of the new buffer, which shows that the upload went
    // there at offset 0 and not into the retired one.
    const auto& bytes = static_cast<const RecordingBuffer&>(*ri.vertexBuffer().buffer).bytes;
    EXPECT_EQ(std::memcmp(bytes.data(), vertices.data(), 12000), 0);

    const auto pushes = named("setGraphicsPushConstants");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]->data.size(), 72u);

    // An empty second frame is enough to release the retired buffer. The capacity does not shrink
    // back.
    frame(640, 360);
    EXPECT_EQ(ri.retiredBufferCount(), 0u);
    EXPECT_EQ(ri.vertexBuffer().capacity, 18000u);
}

// The report comes once for all unknown handles and not once for each: 42 is named, 43 stays
// silent. Both draws are still recorded, so a bad handle costs no geometry. Handle 1 exists
// although the test loaded nothing, and 0 is not a texture.
TEST_F(RecordedMenuFrames, AnUnknownTextureHandleDrawsTransparentAndIsReportedOnce) {
    start(false);
    RmlRenderInterface_Lumara_impl& ri = *menu_.impl();
    // Zeroed vertices will do, since only the commands are looked at.
    const std::vector<zanth::doc::Vertex> vertices(3);
    const std::vector<std::uint32_t> indices = {0, 1, 2};
    ::testing::internal::CaptureStderr();
    frame(64, 64, [&] {
        ri.RenderGeometry(vertices.data(), 3, indices.data(), 3, 42, {});
        ri.RenderGeometry(vertices.data(), 3, indices.data(), 3, 43, {});
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[zanth-ui] draw with unknown texture handle 42; drawn transparent\n");
    EXPECT_TRUE(ri.hasTexture(1));
    EXPECT_FALSE(ri.hasTexture(0));
    EXPECT_EQ(named("drawIndexedInstanced").size(), 2u);
}

TEST_F(RecordedMenuFrames, EightSamplesDrawIntoTheirOwnTargetResolveAndCompositeEveryFrame) {
    start(true);
    RmlRenderInterface_Lumara_impl& ri = *menu_.impl();
    EXPECT_EQ(ri.sampleCount(), 8u);
    // The one-sample pipeline comes first and the eight-sample one second; the checks below rely
    // on that order.
    const auto pipelines = recording().createdGraphicsPipelines();
    ASSERT_EQ(pipelines.size(), 2u);
    EXPECT_EQ(pipelines[0].multisampling.sampleCount, ferrin::RenderSampleCount::COUNT_1);
    EXPECT_EQ(pipelines[1].multisampling.sampleCount, ferrin::RenderSampleCount::COUNT_8);
    EXPECT_EQ(pipelines[0].inputElementsCount, 3u);
    EXPECT_EQ(pipelines[0].renderTargetFormat[0], ferrin::RenderFormat::B8G8R8A8_UNORM);

    // Nothing drawn: the target is still cleared, resolved and blended on.
    frame(320, 200);
    EXPECT_EQ(named("clearColor").size(), 1u);
    ASSERT_EQ(named("resolveTexture").size(), 1u);
    // The composite is a plain draw of three vertices. The menu's geometry uses indexed draws, so
    // the two cannot be mistaken for each other in the record.
    const auto draws = named("drawInstanced");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->values[0], 3u);
    // The address is copied out now, because the next frame replaces the recorded commands.
    const void* firstTarget = named("resolveTexture")[0]->objects[1];

    // The same size keeps the targets; a new size makes new ones and the draws see it.
    frame(320, 200);
    EXPECT_EQ(named("resolveTexture")[0]->objects[1], firstTarget);
    const std::vector<zanth::doc::Vertex> vertices(3);
    const std::vector<std::uint32_t> indices = {0, 1, 2};
    frame(400, 300, [&] { ri.RenderGeometry(vertices.data(), 3, indices.data(), 3, 0, {}); });
    const auto scissors = named("setScissors");
    ASSERT_FALSE(scissors.empty());
    // One scissor from 0, 0 over the full 400 by 300 shows that the draw follows the new size.
    // Addresses would prove less here, since a freed one can be used again.
    EXPECT_EQ(scissors[0]->values, (std::vector<std::uint64_t>{1, 0, 0, 400, 300}));
    EXPECT_EQ(named("resolveTexture").size(), 1u);
}

} // namespace render_interface_recording_test
} // namespace zanthui
