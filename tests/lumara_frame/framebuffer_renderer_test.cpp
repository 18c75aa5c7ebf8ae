// The framebuffer renderer on the recording device: the instructions pair recording writes (budget,
// vertex depth-test sections, fills and bands, the widescreen aspect factor), what replay records of
// them (clears with and without rectangles, one barrier and one framebuffer change per depth-mode
// switch), and the texture-array set's growth, slot rewrites and tile-copy slots.
#include "lumara/frame/framebuffer_renderer.h"
#include "lumara/frame/pair_recording.h"
#include "lumara/frame/color_packing.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "lumara/frame/widescreen_debug.h"
#include "lumara/frame/widescreen_flags.h"
#include "lumara/frame/workload.h"
#include "tests/firstrun/env_var.h"
#include "tests/support/recording_device.h"
#include "tests/support/recording_objects.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace framebuffer_renderer_test {

using ferrin_recording::RecordedCommand;
using ferrin_recording::RecordingCommandList;
using ferrin_recording::RecordingDescriptorSet;
using ferrin_recording::RecordingDevice;
using Lumara::DrawCall;
using Lumara::FixedRect;
using Lumara::FramebufferRenderer;
using Lumara::InstructionKind;
using Lumara::Projection;

// Fills a workload with one 320 x 240 framebuffer pair, lets the renderer turn it into
// instructions, and checks those or the commands that a replay records. The order is resetDrawing,
// recordFramebufferPair, then snapshotTextureCache, uploadFrameParams, recordUploadCommands and
// recordPairBarriers, with waitForUploaders at the end. Draw calls go into the projection added
// last, so a projection comes first. The texture tests leave out pair recording and drive the
// snapshot, the tile resolution and the upload directly.
constexpr uint32_t fillCycle = 3u << 20;
// The three depth masks belong to the low mode word, the second argument of draw(); fillCycle
// belongs to the high word, the third.
constexpr uint32_t depthCompare = 0x10;
constexpr uint32_t depthUpdate = 0x20;
constexpr uint32_t decalDepth = 0xC00;
// Rectangles are in quarter pixels: 1280 / 4 = 320 and 960 / 4 = 240.
const FixedRect fullPair(0, 0, 1280, 960); // 320 x 240 pixels

// The flags are process-wide: every test leaves them off.
struct WidescreenFlags {
    // Tests create this partway through, so that what they record earlier runs with both flags
    // off.
    WidescreenFlags(uint8_t wide, uint8_t split) {
        zanth::widescreen::task_wide_flag = wide;
        zanth::widescreen::task_split_flag = split;
    }
    // Sets zero instead of the earlier values, so two of these must not overlap: the first to end
    // would switch off the flags of the other.
    ~WidescreenFlags() {
        zanth::widescreen::task_wide_flag = 0;
        zanth::widescreen::task_split_flag = 0;
    }
};

// Plays the texture cache for the renderer. Tests fill its three public members and pass it to
// snapshotTextureCache and resolveTileTextures.
class TextureSource final : public Lumara::RendererTextureSource {
public:
    // Hands out a copy, so a change to the map reaches the renderer only with the next snapshot.
    void snapshot(Lumara::TextureMapSnapshot& out) override { out = map; }
    bool useTexture(uint64_t hash, uint64_t, Lumara::TextureUse& use) override {
        // Cleared before the lookup, so an unknown hash leaves no values from an earlier tile
        // behind.
        use = Lumara::TextureUse();
        const auto found = slots.find(hash);
        if (found == slots.end()) {
            return false;
        }
        use.index = found->second;
        // An ordinary texture counts as 8 x 8 texels with one level.
        use.dimensions = {8.0f, 8.0f, 1.0f};
        if (replaced.count(hash) != 0) {
            // A 32 x 32 replacement with six levels and the half shift.
            use.hasReplacement = use.hasMipmaps = use.halfShift = true;
            // The scale is the replacement's size over the original's: 32 / 8 = 4 on both axes.
            use.scale = {4.0f, 4.0f};
            use.dimensions = {32.0f, 32.0f, 6.0f};
        }
        return true;
    }
    // Nothing to hold: the map stores plain pointers to textures that the tests own.
    void holdTextures() override {}
    void releaseTextures() override {}

    Lumara::TextureMapSnapshot map;
    std::map<uint64_t, uint32_t> slots; // by hash
    std::set<uint64_t> replaced;        // hashes with a replacement
};

class FramebufferRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both targets get their size before the framebuffer is made from them; a test that
        // changes the size has to fetch the framebuffer again.
        color_.resize(&worker_, 320, 240);
        depth_.resize(&worker_, 320, 240);
        target_ = &cache_.getFramebuffer({}, &color_, &depth_);
        renderer_ = std::make_unique<FramebufferRenderer>(&worker_, &library_);
        renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
        // The two addresses are those given to color_ and depth_ below.
        workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().rectArea = fullPair;
        // Viewport 0 covers the whole image.
        workload_.viewports.push_back({{160.0f, 120.0f, 1.0f}, {160.0f, 120.0f, 0.0f}});
        // The viewport arrays run in parallel: for each viewport there are four clip ratios and
        // one origin. A test that replaces the viewports must replace all three arrays.
        workload_.viewportClipRatios.insert(workload_.viewportClipRatios.end(), {1, 1, -1, -1});
        workload_.viewportOrigins.push_back(2048);
    }

    // Recording moves the process's split-screen counters and may read the debug interval.
    void TearDown() override {
        // The counters belong to the process, so without this they would carry over into the next
        // test.
        zanth::widescreen::renderer_counters.views = 0;
        zanth::widescreen::renderer_counters.fills = 0;
        zanth::widescreen::renderer_counters.bands = 0;
        Lumara::restartWidescreenDebug();
    }

    // Looks the pair up on every call, so it still finds the right one after a test has reset the
    // workload and added a new pair.
    Lumara::FramebufferPair& pair() { return workload_.framebufferPairs[workload_.currentFramebufferPairIndex()]; }

    // Uses index 0 and with it viewport 0. Tests with a second view call addProjection themselves
    // with index 1.
    void projection(uint32_t type) { pair().addProjection(0, type); }

    // Adds a draw call covering the whole image to the last projection and returns the stored
    // copy, so that a test can adjust it. What the pair derives on adding, such as its fill flag
    // and scissor union, does not follow later changes. Finish with the reference before the next
    // draw(), which may grow the storage it points into.
    DrawCall& draw(uint32_t triangles, uint32_t otherModeL = 0, uint32_t otherModeH = 0) {
        DrawCall call;
        // Numbered through the whole workload and not per projection, which is what lets the
        // budget test tell which call was recorded last.
        call.index = workload_.drawCallCount++;
        call.triangleCount = triangles;
        call.scissor = fullPair;
        call.rect = fullPair;
        // The same origin as the viewport's, which leaves the rectangle unanchored; an origin of 0
        // anchors it to the left.
        call.rectHorizontalOrigin = call.rectVerticalOrigin = 2048;
        call.scissorHorizontalOrigin = call.scissorVerticalOrigin = 2048;
        // The mode words exist both on the call and in its shader description, so the two are set
        // together to agree.
        call.otherModeL = call.shaderDescription.omL = otherModeL;
        call.otherModeH = call.shaderDescription.omH = otherModeH;
        pair().addDrawCall(call);
        // Goes by the counts and not by the end of the storage, since a reset keeps old entries
        // behind the live ones.
        Projection& last = pair().projections[pair().projectionCount - 1];
        return last.drawCalls[last.drawCallCount - 1];
    }

    // Describes drawing at the console's own size, one target pixel per image pixel. Tests change
    // only the fields they are about, such as the budget, the aspect ratios or the scale.
    FramebufferRenderer::PairParams params() {
        FramebufferRenderer::PairParams p;
        p.worker = &worker_;
        p.targetFramebuffer = target_;
        p.workload = &workload_;
        p.pairIndex = workload_.currentFramebufferPairIndex();
        p.fbWidth = 320;
        p.fbHeight = 240;
        p.targetWidth = 320;
        p.targetHeight = 240;
        return p;
    }

    // Uploads the frame's arrays, then replays every pair record; answers the commands the replay
    // recorded.
    std::vector<RecordedCommand> replay() {
        TextureSource source;
        // The snapshot must be taken before the upload, which writes the texture array from it.
        // This source is empty, so no textures take part.
        renderer_->snapshotTextureCache(source);
        renderer_->uploadFrameParams(&worker_, workload_);
        worker_.commandList->begin();
        renderer_->recordUploadCommands(&worker_, {}, {});
        // Remembers how many commands the upload itself recorded, so that they can be cut from the
        // result and the counts in the tests cover the pairs alone.
        const size_t uploadCommands = static_cast<RecordingCommandList&>(*worker_.commandList).commands().size();
        for (uint32_t i = 0; i < renderer_->pairRecordCount(); ++i) renderer_->recordPairBarriers(&worker_, i);
        worker_.commandList->end();
        // The upload may still be running in the background, so it is finished before the result
        // is handed to the test.
        renderer_->waitForUploaders();
        const auto& all = static_cast<RecordingCommandList&>(*worker_.commandList).commands();
        return std::vector<RecordedCommand>(all.begin() + std::ptrdiff_t(uploadCommands), all.end());
    }

    static size_t count(const std::vector<RecordedCommand>& commands, const std::string& name) {
        return size_t(std::count_if(commands.begin(), commands.end(),
                                    [&](const RecordedCommand& c) { return c.name == name; }));
    }

    // Declared first and so destroyed last, because the worker and the framebuffer cache below
    // keep its address. The renderer is declared last and goes first.
    RecordingDevice device_;
    Lumara::RenderWorker worker_{&device_, "Renderer", ferrin::RenderCommandListType::DIRECT};
    Lumara::ShaderLibrary library_{false, false};
    Lumara::RenderTarget color_{0x100000, Lumara::RenderTarget::Color, {}, false};
    Lumara::RenderTarget depth_{0x200000, Lumara::RenderTarget::Depth, {}, false};
    Lumara::TargetFramebufferCache cache_{&device_};
    // Points into cache_, so it has to be fetched again after the cache is cleared.
    Lumara::TargetFramebuffer* target_ = nullptr;
    Lumara::Workload workload_;
    std::unique_ptr<FramebufferRenderer> renderer_;
};

TEST_F(FramebufferRendererTest, TheBudgetStopsBetweenDrawCallsAcrossProjections) {
    // Two projections with four calls each, eight in all.
    for (int p = 0; p < 2; ++p) {
        projection(Projection::Rectangle);
        for (int d = 0; d < 4; ++d) draw(2);
    }
    FramebufferRenderer::PairParams p = params();
    // A budget of 5 takes the four calls of the first projection and one of the second, leaving
    // three unrecorded.
    p.drawCallBudget = 5;
    renderer_->recordFramebufferPair(p);
    EXPECT_EQ(renderer_->instructions().size(), 5u);
    EXPECT_EQ(renderer_->renderIndices().size(), 5u);
    EXPECT_EQ(renderer_->renderIndices().back().instanceIndex, 4u); // the first call of the second projection
    // Both projections end up in one group, so its instruction list holds all five instructions.
    ASSERT_EQ(renderer_->pairRecord(0).groups.size(), 1u);
    EXPECT_EQ(renderer_->pairRecord(0).instructionLists[0].size(), 5u);
}

// The first call opens a section with mode 1 and the fourth closes it with mode 2. The second and
// third are drawn from compacted indices written by the test, and the fifth lies outside. The
// compacted range holds only the two calls in between.
TEST_F(FramebufferRendererTest, AVertexTestSectionCompactsTheIndicesOfTheDrawsAfterIt) {
    projection(Projection::Perspective);
    DrawCall& test = draw(1);
    test.vertexTestMode = 1;
    test.vertexTestIndex = 7;
    // The test's own triangle takes indices 30 to 32, so the next call starts at 33, and two
    // triangles later the third starts at 39.
    test.faceIndexStart = 30;
    draw(2).faceIndexStart = 33;
    draw(3).faceIndexStart = 39;
    draw(1).vertexTestMode = 2;
    draw(1).faceIndexStart = 48;
    renderer_->recordFramebufferPair(params());

    const auto& instructions = renderer_->instructions();
    ASSERT_EQ(instructions.size(), 5u);
    EXPECT_EQ(instructions[0].type, InstructionKind::VertexTestZ);
    EXPECT_EQ(instructions[0].vertexTest.vertexIndex, 7u);
    // The source starts after the test's own triangle: 30 + 3 = 33.
    EXPECT_EQ(instructions[0].vertexTest.srcIndexStart, 33u);
    EXPECT_EQ(instructions[0].vertexTest.dstIndexStart, 0u);
    // Two and three triangles of three indices each make 15. The opening and closing calls add
    // none.
    EXPECT_EQ(instructions[0].vertexTest.indexCount, 15u);
    EXPECT_EQ(instructions[1].type, InstructionKind::DrawIndexed);
    // Inside the section the start counts from the compacted range: 0 for the first call, then 6
    // after its two triangles.
    EXPECT_EQ(instructions[1].first, 0u);
    EXPECT_EQ(instructions[2].first, 6u);
    EXPECT_EQ(instructions[1].flags & Lumara::InstructionInSection, Lumara::InstructionInSection);
    // The closing call draws nothing but keeps its place, so instructions and draw calls still
    // line up one to one.
    EXPECT_EQ(instructions[3].type, InstructionKind::None);
    // After the section closes, draws use their own face indices again.
    EXPECT_EQ(instructions[4].first, 48u);
    EXPECT_EQ(instructions[4].flags & Lumara::InstructionInSection, 0u);

    // Replay: one dispatch between two buffer barriers, the graphics state bound again after it, and
    // the compacted indices bound for the section's draws only.
    const auto commands = replay();
    EXPECT_EQ(count(commands, "dispatch"), 1u);
    // Once at the start and once after the dispatch.
    EXPECT_EQ(count(commands, "setGraphicsPipelineLayout"), 2u);
    // One binding for the section's compacted indices and one for the call after it, which reads
    // the original indices.
    EXPECT_EQ(count(commands, "setIndexBuffer"), 2u);
    // The second, third and fifth calls are drawn; the opening and closing ones are not.
    EXPECT_EQ(count(commands, "drawIndexedInstanced"), 3u);
}

TEST_F(FramebufferRendererTest, PostBlendNoiseAddsTwoPassesOrOneNegativePass) {
    // Value 2 in the dither field at bits 6 and 7 of the high word, the noise setting.
    constexpr uint32_t noiseDither = 2u << 6;
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        // The workload is emptied for the second round, so the pair and its rectangle area have to
        // be set up again.
        workload_.resetAll();
        workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().rectArea = fullPair;
        projection(Projection::Rectangle);
        draw(2, 0, noiseDither);
        draw(2, depthCompare, noiseDither); // depth-tested draws get no noise
        // Drops the instructions of the round before; otherwise index 0 below would still be an
        // old one.
        renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
        FramebufferRenderer::PairParams p = params();
        p.postBlendNoise = true;
        p.postBlendNoiseNegative = negative;
        renderer_->recordFramebufferPair(p);
        EXPECT_EQ(renderer_->instructions()[0].flags & Lumara::InstructionNoise, Lumara::InstructionNoise);
        EXPECT_EQ(renderer_->instructions()[1].flags & Lumara::InstructionNoise, 0u);
        const auto commands = replay();
        // The two rectangles are two draws. Noise on the first adds one pass when negative, making
        // 3, and two passes otherwise, making 4.
        EXPECT_EQ(count(commands, "drawInstanced"), negative ? 3u : 4u);
    }
}

TEST_F(FramebufferRendererTest, AFullTargetClearHasNoRectangleAndAPartialOneHasItsOwn) {
    projection(Projection::Rectangle);
    // In binary 11111 00000 00000 1: red is 31 of 31, green and blue are 0 and alpha is 1, which
    // gives the floats checked below.
    draw(2, 0, fillCycle).fillColor = 0xF801; // red, 5-5-5-1
    DrawCall& partial = draw(2, 0, fillCycle);
    // This is 160 x 120 pixels, a quarter of the image, so the clear needs a rectangle to spare
    // the rest.
    partial.rect = FixedRect(0, 0, 640, 480);
    renderer_->recordFramebufferPair(params());
    const auto& instructions = renderer_->instructions();
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions[0].type, InstructionKind::Clear);
    EXPECT_FLOAT_EQ(instructions[0].fillValue[0], 1.0f);
    EXPECT_FLOAT_EQ(instructions[0].fillValue[1], 0.0f);
    EXPECT_FLOAT_EQ(instructions[0].fillValue[3], 1.0f);
    EXPECT_FALSE(instructions[0].hasSecondClearRect);

    const auto commands = replay();
    std::vector<const RecordedCommand*> clears;
    for (const RecordedCommand& c : commands) {
        if (c.name == "clearColor") clears.push_back(&c);
    }
    // Replay keeps the order of the draw calls, so the first clear is the full one.
    ASSERT_EQ(clears.size(), 2u);
    // The values end with the rectangle count.
    EXPECT_EQ(clears[0]->values.back(), 0u);
    EXPECT_EQ(clears[1]->values.back(), 1u);
}

TEST_F(FramebufferRendererTest, WithoutAColourTargetFillsClearDepthAndDrawsAreSkipped) {
    // A framebuffer with depth alone, under a key different from the one in SetUp, which has both
    // targets.
    target_ = &cache_.getFramebuffer({{}, {}, 1}, nullptr, &depth_);
    projection(Projection::Rectangle);
    draw(2, 0, fillCycle).fillColor = 0xFFFC; // the largest 16-bit depth
    draw(2);
    renderer_->recordFramebufferPair(params());
    // The ordinary draw still gets an instruction; it is the replay that leaves it out.
    ASSERT_EQ(renderer_->instructions().size(), 2u);
    // Without a colour target the fill colour is read as a 16-bit depth value.
    EXPECT_FLOAT_EQ(renderer_->instructions()[0].fillValue[0], Lumara::depth16ToFloat(0xFFFC));
    const auto commands = replay();
    ASSERT_EQ(count(commands, "clearDepth"), 1u);
    EXPECT_EQ(count(commands, "clearColor"), 0u);
    EXPECT_EQ(count(commands, "drawInstanced"), 0u);
    // The only draw is skipped, so the graphics state is not bound at all.
    EXPECT_EQ(count(commands, "setGraphicsPipelineLayout"), 0u);
}

TEST_F(FramebufferRendererTest, BandsClearTheFullRectangleBlackThenTheCompressedOne) {
    // Two views side by side, split handling on without widescreen, a 16:9 output of a 4:3 image
    // on a target 427 pixels wide.
    color_.resize(&worker_, 427, 240);
    depth_.resize(&worker_, 427, 240);
    // Drops the framebuffer made at the old size. target_ pointed into the cache, so the next line
    // replaces it.
    cache_.clear();
    target_ = &cache_.getFramebuffer({}, &color_, &depth_);
    // Each view is 80 pixels to either side of its centre: 0 to 160 around 80, and 160 to 320
    // around 240.
    workload_.viewports = {{{80.0f, 120.0f, 1.0f}, {80.0f, 120.0f, 0.0f}}, {{80.0f, 120.0f, 1.0f}, {240.0f, 120.0f, 0.0f}}};
    workload_.viewportClipRatios = {1, 1, -1, -1, 1, 1, -1, -1};
    workload_.viewportOrigins = {2048, 2048};
    pair().addProjection(0, Projection::Perspective);
    draw(1);
    pair().addProjection(1, Projection::Perspective);
    draw(1);
    projection(Projection::Rectangle);
    draw(2, 0, fillCycle).fillColor = 0x07C1; // green
    FramebufferRenderer::PairParams p = params();
    p.sourceAspectRatio = 4.0f / 3.0f;
    p.targetAspectRatio = 16.0f / 9.0f;
    p.resolutionScale[0] = 4.0f / 3.0f; // the extension widens x
    p.targetWidth = 427;

    // The counter belongs to the process, so the test compares with its value beforehand and not
    // with a fixed number.
    const uint64_t bandsBefore = zanth::widescreen::renderer_counters.bands.load();
    renderer_->recordFramebufferPair(p);
    EXPECT_FALSE(renderer_->instructions().back().hasSecondClearRect) << "the split flag is off";
    EXPECT_EQ(zanth::widescreen::renderer_counters.bands.load(), bandsBefore);

    // Only the split flag is switched on; this object stays alive to the end of the test, so the
    // replay runs with it too.
    WidescreenFlags flags(0, 1);
    // Starts the instructions over, so that back() below belongs to the recording made with the
    // flag on.
    renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
    renderer_->recordFramebufferPair(p);
    const FramebufferRenderer::Instruction& clear = renderer_->instructions().back();
    ASSERT_EQ(clear.type, InstructionKind::Clear);
    ASSERT_TRUE(clear.hasSecondClearRect);
    EXPECT_EQ(zanth::widescreen::renderer_counters.bands.load(), bandsBefore + 1);
    // The full rectangle stretches over the 427-pixel target; the second keeps the 4:3 image, centred.
    EXPECT_EQ(clear.clearRect.left, 0);
    EXPECT_EQ(clear.clearRect.right, 427);
    // The image is 320 wide in a target of 320 x 4/3 = 426.67 pixels. Centred, it runs from 53.33
    // to 373.33, and the whole pixels around that are 53 to 374.
    EXPECT_EQ(clear.secondClearRect.left, 53);
    EXPECT_EQ(clear.secondClearRect.right, 374);

    const auto commands = replay();
    std::vector<const RecordedCommand*> clears;
    for (const RecordedCommand& c : commands) {
        if (c.name == "clearColor") clears.push_back(&c);
    }
    ASSERT_EQ(clears.size(), 2u);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        float value;
        // The recorded values are the bit patterns of floats, with the four colour components from
        // index 1 on. They are copied back into a float to be compared.
        const uint32_t bits = uint32_t(clears[0]->values[1 + i]);
        std::memcpy(&value, &bits, 4);
        EXPECT_EQ(value, black[i]);
    }
    EXPECT_EQ(clears[0]->values.back(), 0u) << "the black clear covers the whole target";
    // The fill colour follows in the compressed rectangle only, so the black of the first clear
    // remains on both sides.
    EXPECT_EQ(clears[1]->values.back(), 1u);
}

TEST_F(FramebufferRendererTest, TheAspectFactorCompressesAnchoredRectanglesOnlyWhenThePairHasTheSourceAspect) {
    struct Case {
        int32_t pairWidth; // console pixels
        float expectedScaleX;
    };
    // 64 pixels at scale (4/3, 1) on a 320 × 4/3 viewport: 85.33 target pixels, rounded to 85, or, with
    // K = 4/3 on a 320-wide pair, times 0.75: 64. A 256-wide pair is 0.2 off 4:3 and keeps K = 1.
    const float viewportWidth = 320.0f * 4.0f / 3.0f;
    // The scale is the rectangle's width in target pixels over the viewport's 426.67: 64 gives
    // 0.15 and 85 about 0.199.
    const Case cases[] = {{320, 64.0f / viewportWidth}, {256, 85.0f / viewportWidth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairWidth);
        workload_.resetAll();
        workload_.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        // The width is given in pixels and multiplied by 4 to get quarter pixels.
        pair().rectArea = FixedRect(0, 0, c.pairWidth * 4, 960);
        projection(Projection::Rectangle);
        DrawCall& hud = draw(2);
        // 256 quarter pixels are 64 pixels on each side.
        hud.rect = FixedRect(0, 0, 256, 256);
        hud.rectHorizontalOrigin = hud.rectVerticalOrigin = 0; // anchored left
        renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
        FramebufferRenderer::PairParams p = params();
        p.sourceAspectRatio = 4.0f / 3.0f;
        p.targetAspectRatio = 16.0f / 9.0f;
        p.resolutionScale[0] = 4.0f / 3.0f;
        renderer_->recordFramebufferPair(p);
        ASSERT_EQ(renderer_->instructions().size(), 1u);
        EXPECT_EQ(renderer_->instructions()[0].type, InstructionKind::DrawRect);
        EXPECT_FLOAT_EQ(renderer_->instructions()[0].screenScale[0], c.expectedScaleX);
    }
}

TEST_F(FramebufferRendererTest, ADepthReadAfterAWriteCostsOneBarrierAndOneFramebufferChange) {
    projection(Projection::Perspective);
    // This call compares and writes depth. The next two compare in decal mode without writing, so
    // the depth mode changes exactly once, between the first and second calls.
    draw(1, depthCompare | depthUpdate);
    draw(1, depthCompare | decalDepth);
    draw(1, depthCompare | decalDepth); // stays in read mode
    renderer_->recordFramebufferPair(params());
    const auto commands = replay();
    // The pair's own barrier and framebuffer, then one of each for the switch.
    EXPECT_EQ(count(commands, "barriers"), 2u);
    // Reading depth needs another framebuffer than writing it, so the switch brings a second one;
    // the third call reuses it.
    EXPECT_EQ(count(commands, "setFramebuffer"), 2u);
    EXPECT_EQ(count(commands, "drawIndexedInstanced"), 3u);
    // Set 3 is bound once with the layout and once again for the read mode.
    size_t set3 = 0;
    for (const RecordedCommand& c : commands) {
        // The last recorded value of this command is the index of the set.
        if (c.name == "setGraphicsDescriptorSet" && c.values.back() == 3) ++set3;
    }
    EXPECT_EQ(set3, 2u);
    // The scissor and the vertex buffers are set once for the three draws.
    EXPECT_EQ(count(commands, "setScissors"), 1u);
    // The switch of framebuffer must not cause state that has not changed to be set again.
    EXPECT_EQ(count(commands, "setVertexBuffers"), 1u);
}

TEST_F(FramebufferRendererTest, TheTextureArrayGrowsByHalfAndRewritesOnlyChangedSlots) {
    TextureSource source;
    std::vector<std::unique_ptr<ferrin::RenderTexture>> textures;
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = 8;
    desc.format = ferrin::RenderFormat::R8G8B8A8_UNORM;
    for (int i = 0; i < 4; ++i) textures.push_back(device_.createTexture(desc));
    // Slot 0 is reserved, so the textures start at slot 1; the other slots stay empty and only
    // make the map large.
    source.map.slots.resize(1000);
    source.map.slots[1] = {1, true, textures[0].get(), nullptr, nullptr};
    source.map.slots[2] = {1, true, textures[1].get(), nullptr, nullptr};
    source.map.mapVersion = 1;
    renderer_->snapshotTextureCache(source);
    renderer_->uploadFrameParams(&worker_, workload_);
    ASSERT_NE(renderer_->textureArraySet(), nullptr);
    // 1,000 slots and the reserved descriptor need 1,001; half of that, 500, is added on top,
    // giving 1,501.
    EXPECT_EQ(renderer_->textureArraySet()->capacity, 1501u);
    const auto& set = static_cast<const RecordingDescriptorSet&>(*renderer_->textureArraySet()->get());
    EXPECT_EQ(set.descriptors.at(1).texture, textures[0].get());
    EXPECT_EQ(set.descriptors.at(2).texture, textures[1].get());
    renderer_->waitForUploaders();

    // Slot 1 keeps its version (its descriptor is not rewritten, whatever the snapshot points at);
    // slot 2 changed.
    source.map.slots[1].texture = textures[2].get();
    source.map.slots[2] = {2, true, textures[3].get(), nullptr, nullptr};
    // The map's version goes up together with that of the slot.
    source.map.mapVersion = 2;
    // With the reserved one this needs 1,501 descriptors, exactly the capacity, so the set must be
    // kept.
    source.map.slots.resize(1500);
    renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
    renderer_->snapshotTextureCache(source);
    renderer_->uploadFrameParams(&worker_, workload_);
    const auto* kept = renderer_->textureArraySet();
    EXPECT_EQ(kept->capacity, 1501u);
    const auto& same = static_cast<const RecordingDescriptorSet&>(*kept->get());
    EXPECT_EQ(same.descriptors.at(1).texture, textures[0].get());
    EXPECT_EQ(same.descriptors.at(2).texture, textures[3].get());
    renderer_->waitForUploaders();

    // 1,501 slots need 1,502 descriptors with the reserved one: a new set.
    source.map.slots.resize(1501);
    renderer_->snapshotTextureCache(source);
    renderer_->uploadFrameParams(&worker_, workload_);
    // 1,502 plus its half, 751, is 2,253.
    EXPECT_EQ(renderer_->textureArraySet()->capacity, 2253u);
    renderer_->waitForUploaders();
}

// The map's replacement switch (the developer's F4) changes neither a slot's version nor the map's:
// the renderer rebinds every slot when the snapshot's switch differs from the one its set was written
// with.
TEST_F(FramebufferRendererTest, TheReplacementSwitchBindsTheSlotsOwnTextureOrItsReplacement) {
    TextureSource source;
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = 8;
    desc.format = ferrin::RenderFormat::R8G8B8A8_UNORM;
    const std::unique_ptr<ferrin::RenderTexture> own = device_.createTexture(desc);
    const std::unique_ptr<ferrin::RenderTexture> replacement = device_.createTexture(desc);
    source.map.slots.resize(2);
    // The slot has both an own texture and a replacement, and its version stays 1 in all three
    // rounds.
    source.map.slots[1] = {1, true, own.get(), nullptr, replacement.get()};
    source.map.mapVersion = 1;
    // The first round writes the set; the other two switch once in each direction.
    for (const bool enabled : {true, false, true}) {
        SCOPED_TRACE(enabled ? "replacements on" : "replacements off");
        // The only thing in the map that differs between rounds, so a renderer that looked at
        // versions alone would keep the old binding.
        source.map.replacementsEnabled = enabled;
        renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
        renderer_->snapshotTextureCache(source);
        renderer_->uploadFrameParams(&worker_, workload_);
        ASSERT_NE(renderer_->textureArraySet(), nullptr);
        const auto& set = static_cast<const RecordingDescriptorSet&>(*renderer_->textureArraySet()->get());
        EXPECT_EQ(set.descriptors.at(1).texture, enabled ? replacement.get() : own.get());
        renderer_->waitForUploaders();
    }
}

TEST_F(FramebufferRendererTest, CacheTexturesResolveToTheirSlotsAndUnknownOrUnbindableOnesToSlotZero) {
    TextureSource source;
    source.map.slots.resize(3);
    source.map.slots[1] = {1, true, nullptr, nullptr, nullptr}; // raw TMEM only
    // The recording device binds 1,000,000 texture slots.
    source.slots = {{0xAB, 1}, {0xCD, 2}, {0xFA, 1000000}, {0xBE, 2}};
    source.replaced = {0xBE};
    renderer_->snapshotTextureCache(source);
    Lumara::DrawCallTile records[5];
    for (auto& r : records) r.valid = 1;
    records[0].texture = 0xAB;
    records[0].exceedsTMEM = 1; // sampled from the whole of TMEM's raw bytes
    records[1].texture = 0xEE; // unknown
    records[2].valid = 0;
    records[3].texture = 0xFA;
    records[4].texture = 0xBE;
    // Set here as well, to show that a replacement wins over raw TMEM: the flags checked below
    // lack rawTMEMFlag.
    records[4].exceedsTMEM = 1;
    Lumara::GPUTile tiles[5] = {};
    // A recognisable value that must still be there afterwards, because record 2 is not valid.
    tiles[2].textureIndex = 99;
    tiles[0].flags = 0x100 | 0x1F; // higher bits are kept, the low ones are replaced
    // No framebuffer manager is passed, which is enough here because no record comes from a tile
    // copy.
    renderer_->resolveTileTextures(records, 5, tiles, nullptr, source, 5);
    EXPECT_EQ(tiles[0].textureIndex, 1u);
    EXPECT_EQ(tiles[0].flags, 0x100u | Lumara::GPUTile::rawTMEMFlag);
    // All bits set, so no texel coordinate is masked.
    EXPECT_EQ(tiles[0].texelMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(tiles[4].flags, Lumara::GPUTile::ownResolutionFlag | Lumara::GPUTile::mipmapsFlag |
                                  Lumara::GPUTile::halfShiftFlag)
        << "a replacement is a decoded image drawn at its own resolution";
    EXPECT_FLOAT_EQ(tiles[4].ulScale[0], 4.0f);
    // The third dimension carries the number of levels, six for the replacement.
    EXPECT_FLOAT_EQ(tiles[4].textureDimensions[2], 6.0f);
    EXPECT_EQ(tiles[1].textureIndex, 0u);
    // Even an unknown texture gets a usable scale of 1 together with slot 0.
    EXPECT_FLOAT_EQ(tiles[1].tcScale[0], 1.0f);
    EXPECT_EQ(tiles[2].textureIndex, 99u) << "an inactive record leaves its tile alone";
    EXPECT_EQ(tiles[3].textureIndex, 0u) << "a slot the device cannot bind samples the neutral slot";
}

TEST_F(FramebufferRendererTest, TileCopiesTakeSlotsTheTextureCacheDoesNotUseThisFrame) {
    // A tile copy made by the framebuffer manager's operation, of pixels [2, 6) x [1, 3).
    Lumara::FramebufferManager manager;
    Lumara::RenderTargetManager targets;
    Lumara::ScratchTexturePool pool;
    // Creates the framebuffer that the tile below refers to, with the same address and siz.
    manager.get(0x100, 3, 8, 4);
    Lumara::FramebufferTile tile;
    tile.address = 0x100;
    tile.siz = 3;
    tile.left = 2;
    tile.top = 1;
    tile.right = 6;
    tile.bottom = 3;
    tile.lineWidth = 4;
    std::vector<Lumara::FramebufferOperation> operations(3);
    // The size is that of the tile: 6 - 2 = 4 wide and 3 - 1 = 2 high.
    const uint64_t first = manager.acquireTileCopyId(4, 2);
    Lumara::FramebufferManager::makeTileCopyOperation(operations[0], first, tile);
    // The same tile under a second id, so that two separate copies compete for slots.
    const uint64_t second = manager.acquireTileCopyId(4, 2);
    Lumara::FramebufferManager::makeTileCopyOperation(operations[1], second, tile);
    // The first copy read as 16-bit texels at every fourth texel from the second, S origin unscaled.
    Lumara::FramebufferOperation::ReinterpretTileOperands reinterpretation;
    reinterpretation.sourceTileCopyId = first;
    reinterpretation.sourceSiz = 3;
    reinterpretation.destinationTileCopyId = manager.acquireTileCopyId(4, 2);
    reinterpretation.destinationSiz = 2;
    reinterpretation.ulScaleS = 0;
    reinterpretation.ulScaleT = 1;
    reinterpretation.texelShift[0] = 1;
    reinterpretation.texelMask[0] = uint32_t(-4);
    reinterpretation.texelMask[1] = 0xFFFFFFFFu;
    Lumara::FramebufferManager::makeReinterpretTileOperation(operations[2], reinterpretation);
    Lumara::FramebufferOperationContext context;
    context.worker = &worker_;
    context.shaderLibrary = &library_;
    context.targetManager = &targets;
    context.scratchPool = &pool;
    // The operations record commands, so they have to run between begin and end.
    worker_.commandList->begin();
    manager.performOperations(context, operations);
    worker_.commandList->end();
    // The copies must exist with their textures before the tiles are resolved, since resolving
    // looks them up by id.
    ASSERT_NE(manager.findTileCopy(first), nullptr);
    ASSERT_NE(manager.findTileCopy(first)->texture, nullptr);

    // Slots 1 and 3 hold textures; slot 2 is free.
    TextureSource source;
    source.map.slots.resize(4);
    source.map.slots[1] = {1, true, nullptr, nullptr, nullptr};
    source.map.slots[3] = {1, true, nullptr, nullptr, nullptr};
    // The first copy should take this slot before the array has to reach past the map.
    source.map.freeSlots = {2};
    source.slots = {{0xAB, 1}, {0xCD, 3}};
    renderer_->snapshotTextureCache(source);
    Lumara::DrawCallTile records[5];
    for (auto& r : records) r.valid = 1;
    records[0].texture = 0xAB;
    records[1].texture = first;
    records[1].fromTileCopy = 1;
    records[1].tileCopyWidth = 4;
    records[1].tileCopyHeight = 2;
    records[2].texture = 0xCD;
    records[3].texture = second;
    records[3].fromTileCopy = 1;
    records[4].texture = reinterpretation.destinationTileCopyId;
    records[4].fromTileCopy = 1;
    records[4].reinterpret = 1;
    // Half the width given for the first copy, which is what changes the scale.
    records[4].tileCopyWidth = 2; // the copy's 8 texels over a tile 2 wide: 4 per console texel
    records[4].tileCopyHeight = 2;
    Lumara::GPUTile tiles[5] = {};
    renderer_->resolveTileTextures(records, 5, tiles, &manager, source, 1);
    EXPECT_EQ(tiles[0].textureIndex, 1u);
    EXPECT_EQ(tiles[1].textureIndex, 2u) << "the free slot";
    EXPECT_EQ(tiles[2].textureIndex, 3u);
    // The only free slot is taken by now, and the map ends at slot 3.
    EXPECT_EQ(tiles[3].textureIndex, 4u) << "a new slot past the map's";
    EXPECT_FLOAT_EQ(tiles[1].tcScale[0], 1.0f);
    EXPECT_EQ(tiles[1].flags, Lumara::GPUTile::plainCopyFlag | Lumara::GPUTile::ownResolutionFlag |
                                  Lumara::GPUTile::tileCopyFlag);
    EXPECT_EQ(tiles[1].texelMask[0], 0xFFFFFFFFu);
    // The reinterpreted copy carries its operation's origin scale, shift and mask.
    EXPECT_EQ(tiles[4].flags, Lumara::GPUTile::ownResolutionFlag | Lumara::GPUTile::tileCopyFlag);
    EXPECT_FLOAT_EQ(tiles[4].tcScale[0], 4.0f);
    EXPECT_FLOAT_EQ(tiles[4].ulScale[0], 1.0f);
    EXPECT_FLOAT_EQ(tiles[4].ulScale[1], 1.0f);
    // The shift and mask come from the operands filled in above and not from the tile's record.
    EXPECT_EQ(tiles[4].texelShift[0], 1u);
    EXPECT_EQ(tiles[4].texelMask[0], uint32_t(-4));
    EXPECT_EQ(tiles[4].texelMask[1], 0xFFFFFFFFu);

    // The three copies are written into their slots and moved to the read layout once.
    renderer_->uploadFrameParams(&worker_, workload_);
    const auto& set = static_cast<const RecordingDescriptorSet&>(*renderer_->textureArraySet()->get());
    // The descriptor index is the textureIndex given to the tile: 2 for the first copy and 4 for
    // the second.
    EXPECT_EQ(set.descriptors.at(2).texture, manager.findTileCopy(first)->texture.get());
    EXPECT_EQ(set.descriptors.at(4).texture, manager.findTileCopy(second)->texture.get());
    worker_.commandList->begin();
    renderer_->recordUploadCommands(&worker_, {}, {});
    worker_.commandList->end();
    const auto& commands = static_cast<RecordingCommandList&>(*worker_.commandList).commands();
    ASSERT_FALSE(commands.empty());
    // One barrier for each of the three copies, all in a single command at the end of the upload.
    EXPECT_EQ(commands.back().textureBarriers.size(), 3u);
    renderer_->waitForUploaders();
}

// Two views side by side, each a half of the pair, and a fill over the left half.
class SplitScreenTest : public FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // Replaces the full-image viewport from the base SetUp with the two halves, 0 to 160 and
        // 160 to 320 pixels.
        workload_.viewports = {{{80.0f, 120.0f, 1.0f}, {80.0f, 120.0f, 0.0f}},
                               {{80.0f, 120.0f, 1.0f}, {240.0f, 120.0f, 0.0f}}};
        workload_.viewportClipRatios = {1, 1, -1, -1, 1, 1, -1, -1};
        workload_.viewportOrigins = {2048, 2048};
        pair().addProjection(0, Projection::Perspective);
        draw(1);
        pair().addProjection(1, Projection::Perspective);
        draw(1);
        projection(Projection::Rectangle);
        // 640 quarter pixels are 160 pixels, half the image. This fill is instruction 2, after the
        // two views.
        draw(2, 0, fillCycle).rect = FixedRect(0, 0, 640, 960);
    }
};

TEST_F(SplitScreenTest, HalvesAreFoundAndDrawnWideOnlyWithTheWidescreenFlag) {
    // The last argument makes the answer depend on the widescreen flag: with false the halves are
    // found although the flag is off, with true nothing is.
    EXPECT_EQ(Lumara::splitScreenHalves(pair(), workload_, fullPair, false), Lumara::LeftHalf | Lumara::RightHalf);
    EXPECT_EQ(Lumara::splitScreenHalves(pair(), workload_, fullPair, true), 0u) << "the flag is off";

    FramebufferRenderer::PairParams p = params();
    p.resolutionScale[0] = 4.0f / 3.0f;
    auto& counters = zanth::widescreen::renderer_counters;
    // Read before recording, since the counters may already hold values from elsewhere in the
    // process.
    const uint64_t views = counters.views.load(), fills = counters.fills.load();
    renderer_->recordFramebufferPair(p);
    EXPECT_EQ(counters.views.load(), views);
    EXPECT_EQ(counters.fills.load(), fills);
    // A view's pixels span the normalised width 2 times its horizontal scale over the image's 320
    // pixels. Not wide: the views keep the image's aspect.
    const auto viewScale = [&](size_t i) { return renderer_->instructions()[i].screenScale[0] * 320.0f / 2.0f; };
    // Keeping the image's aspect on a target 4/3 as wide shrinks the width to 3/4.
    EXPECT_FLOAT_EQ(viewScale(0), 0.75f);

    WidescreenFlags flags(1, 1);
    EXPECT_EQ(Lumara::splitScreenHalves(pair(), workload_, fullPair, true), Lumara::LeftHalf | Lumara::RightHalf);
    renderer_->resetDrawing(&worker_, false, 1.0f, Lumara::Multisampling());
    renderer_->recordFramebufferPair(p);
    // One count for each perspective view and one for the fill over the left half.
    EXPECT_EQ(counters.views.load(), views + 2);
    EXPECT_EQ(counters.fills.load(), fills + 1);
    EXPECT_FLOAT_EQ(viewScale(0), 1.0f);
    EXPECT_FLOAT_EQ(viewScale(1), 1.0f);
    // The stretched fill covers the left half of the 427-pixel target.
    EXPECT_EQ(renderer_->instructions()[2].clearRect.left, 0);
    // 160 x 4/3 = 213.33, so the right edge goes up to the next whole pixel, 214.
    EXPECT_EQ(renderer_->instructions()[2].clearRect.right, 214);
}

TEST_F(SplitScreenTest, TheDebugVariablePrintsOneLinePerViewInTheGivenFormat) {
    const zanth::test::EnvVar every("LUMARA_DEBUG_WIDESCREEN", "1");
    // Comes after the variable is set, so that the recording below starts afresh with it.
    Lumara::restartWidescreenDebug();
    // Captures the recording alone, so nothing printed by the setup can end up among the lines.
    testing::internal::CaptureStdout();
    renderer_->recordFramebufferPair(params());
    const std::string output = testing::internal::GetCapturedStdout();
    // The ratio 1.333 is the scissor's 1280 / 960. The alternatives let one pattern fit both
    // views: projection 0 or 1, with a viewport of 0 to 640 or 640 to 1280.
    const std::regex line(
        R"(\[lumara-wide\] pair scissor 0,0-1280,960 ratio 1\.333 src 1\.000 adjust 0 \| proj ([01]) type 1 calls 1 )"
        R"(scissor 0,0-1280,960 viewport (0|640),0-(640|1280),960 origin 2048 covers 0 horiz 0 wide 0)");
    std::istringstream lines(output);
    std::string text;
    int count = 0;
    while (std::getline(lines, text)) {
        // The pattern must match the whole line, so extra text before or after it fails as well.
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        ++count;
    }
    // The rectangle projection with the fill prints no line; only the two views do.
    EXPECT_EQ(count, 2) << output;
}

} // namespace framebuffer_renderer_test
