// Render targets, their manager and the target framebuffer cache on the recording device: target
// sizes at resolution scales, the change-drawing viewport, growth that never shrinks, the objects of
// colour, depth and multisampled targets, keys and overrides, framebuffer entries and their removal,
// the memory bound on targets left unused, and the menus' render-hook slots.
#include "lumara/frame/render_hooks.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_target_manager.h"
#include "lumara/frame/render_target_sizing.h"
#include "lumara/frame/target_framebuffer_cache.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

namespace render_target_test {

using ferrin_recording::RecordingCommandList;
using ferrin_recording::RecordingDevice;
using ferrin_recording::RecordingFramebuffer;
using ferrin_recording::RecordingTexture;
using Lumara::RenderTarget;
using Lumara::RenderTargetKey;

const RecordingTexture& recorded(const std::unique_ptr<ferrin::RenderTexture>& texture) {
    return static_cast<const RecordingTexture&>(*texture);
}

const RecordingFramebuffer& recorded(const std::unique_ptr<ferrin::RenderFramebuffer>& framebuffer) {
    return static_cast<const RecordingFramebuffer&>(*framebuffer);
}

ferrin::RenderMultisampling samples(std::uint32_t count) {
    ferrin::RenderMultisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

TEST(RenderTargetSizing, ScaledSizesRoundClampAndPutTheMarginOnTheScaleGrid) {
    struct Case {
        std::uint32_t w, h;
        float sx, sy;
        std::uint32_t width, height, misalignment;
    };
    const Case cases[] = {
        {320, 240, 2.5f, 2.0f, 800, 480, 0},                                      // margin 80 on a grid of 2
        {320, 240, 2.53f, 2.0f, 810, 480, 1},                                     // base 640, margin 85
        {320, 240, 1.0f, 1.0f, 320, 240, 0},                                      // a grid of 1 never shifts
        {320, 240, 3.0f, 3.0f, 960, 720, 0},                                      // no margin
        {320, 240, 100.0f, 100.0f, 16384, 16384, 0}, {0, 0, 2.0f, 2.0f, 1, 1, 0}, // at least one pixel
        {320, 240, 0.1f, 0.4f, 32, 96, 0},                                        // below 1: a grid of 1
    };
    for (const Case& c : cases) {
        const Lumara::ScaledTargetSize size = Lumara::computeScaledTargetSize(c.w, c.h, {c.sx, c.sy, 0, 0});
        EXPECT_EQ(size.width, c.width) << c.w << " at " << c.sx;
        EXPECT_EQ(size.height, c.height) << c.h << " at " << c.sy;
        EXPECT_EQ(size.misalignment, c.misalignment) << c.w << " at " << c.sx << "," << c.sy;
    }

    // 2.503 × 320 is 801 pixels: the scale becomes 802 / 320.
    const std::array<float, 4> adjusted = Lumara::adjustScaleToEvenWidth(320, {2.503f, 2.0f, 0.5f, 0.25f});
    EXPECT_FLOAT_EQ(adjusted[0], 2.50625f);
    EXPECT_EQ(adjusted[1], 2.0f);
    EXPECT_EQ(adjusted[2], 0.5f);
    EXPECT_EQ(adjusted[3], 0.25f);
    EXPECT_FLOAT_EQ(Lumara::adjustScaleToEvenWidth(320, {2.5f, 2.0f, 0, 0})[0], 2.5f);
    // No width to scale: the scale stays as it is rather than dividing by zero.
    EXPECT_EQ(Lumara::adjustScaleToEvenWidth(0, {2.5f, 2.0f, 0, 0})[0], 2.5f);
}

TEST(RenderTargetSizing, ChangesKeepTheirAspectAtTheSmallerScaleCentredInTheLarger) {
    struct Case {
        float sx, sy;
        ferrin::RenderViewport viewport;
    };
    const Case cases[] = {
        {3.0f, 2.0f, {160, 200, 640, 20, 0, 1}}, // wider than high: centred horizontally
        {2.0f, 3.0f, {0, 305, 640, 20, 0, 1}},   // higher than wide: 15 + 300 - 10
        {2.0f, 2.0f, {0, 200, 640, 20, 0, 1}},
    };
    for (const Case& c : cases) {
        const ferrin::RenderViewport v = Lumara::ramTextureViewport({c.sx, c.sy, 0, 0}, 320, 10, 100);
        EXPECT_FLOAT_EQ(v.x, c.viewport.x) << c.sx << "," << c.sy;
        EXPECT_FLOAT_EQ(v.y, c.viewport.y) << c.sx << "," << c.sy;
        EXPECT_FLOAT_EQ(v.width, c.viewport.width) << c.sx << "," << c.sy;
        EXPECT_FLOAT_EQ(v.height, c.viewport.height) << c.sx << "," << c.sy;
        EXPECT_EQ(v.minDepth, 0.0f);
        EXPECT_EQ(v.maxDepth, 1.0f);
    }
}

class RenderTargets : public ::testing::Test {
protected:
    RecordingDevice device_;
    Lumara::RenderWorker worker_{&device_, "Targets", ferrin::RenderCommandListType::DIRECT};
};

TEST_F(RenderTargets, GrowOnlyAndRecreateTheirObjectsWhenTheyDo) {
    RenderTarget target(0x80100000u, RenderTarget::Color, samples(1), false);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(target.getTexture(), nullptr);
    EXPECT_TRUE(target.resize(&worker_, 320, 240));
    EXPECT_FALSE(target.isEmpty());
    EXPECT_EQ(target.setupCount, 1u);
    EXPECT_EQ(recorded(target.texture).name, "Render Target Color #2148532224");
    EXPECT_EQ(recorded(target.texture).desc.format, ferrin::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(recorded(target.texture).desc.flags, ferrin::RenderTextureFlag::RENDER_TARGET);
    ASSERT_NE(target.colorFramebuffer(), nullptr);

    const ferrin::RenderTexture* before = target.texture.get();
    EXPECT_FALSE(target.resize(&worker_, 300, 200));
    EXPECT_FALSE(target.resize(&worker_, 320, 240));
    EXPECT_EQ(target.texture.get(), before);
    EXPECT_NE(target.framebuffer, nullptr);
    EXPECT_EQ(target.setupCount, 1u);

    // Wider only: the old height stays, and the framebuffer made from the old texture is gone.
    EXPECT_TRUE(target.resize(&worker_, 640, 100));
    EXPECT_EQ(target.width, 640u);
    EXPECT_EQ(target.height, 240u);
    EXPECT_EQ(recorded(target.texture).desc.width, 640u);
    EXPECT_EQ(recorded(target.texture).desc.height, 240u);
    EXPECT_EQ(target.framebuffer, nullptr);
    EXPECT_EQ(target.setupCount, 2u);
}

TEST_F(RenderTargets, ColourDepthAndMultisampledTargetsMakeTheirOwnObjects) {
    RenderTarget single(64, RenderTarget::Color, samples(1), true);
    single.resize(&worker_, 8, 4);
    EXPECT_EQ(single.format, ferrin::RenderFormat::R16G16B16A16_UNORM);
    EXPECT_FALSE(single.isMultisampled());
    EXPECT_EQ(single.getTexture(), single.texture.get());
    EXPECT_EQ(single.getTextureView(), single.textureView.get());
    // Nothing to resolve: not even a barrier is recorded.
    Lumara::ShaderLibrary library(false, false);
    worker_.commandList->begin();
    single.markDirty();
    single.resolve(&worker_, library);
    EXPECT_TRUE(static_cast<RecordingCommandList&>(*worker_.commandList).commands().empty());
    worker_.commandList->end();

    RenderTarget multisampled(128, RenderTarget::Color, samples(4), false);
    multisampled.resize(&worker_, 8, 4);
    EXPECT_TRUE(multisampled.isMultisampled());
    EXPECT_EQ(recorded(multisampled.texture).desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(recorded(multisampled.resolvedTexture).desc.multisampling.sampleCount, 1u);
    EXPECT_EQ(recorded(multisampled.resolvedTexture).name, "Render Target Color Resolved #128");
    EXPECT_EQ(multisampled.getTexture(), multisampled.resolvedTexture.get());
    EXPECT_EQ(multisampled.getTextureView(), multisampled.resolvedTextureView.get());
    ASSERT_NE(multisampled.resolvedFramebuffer(), nullptr);
    EXPECT_EQ(recorded(multisampled.resolveFramebuffer).colorAttachments[0],
              multisampled.resolvedTexture.get());

    RenderTarget depth(256, RenderTarget::Depth, samples(4), false);
    depth.resize(&worker_, 8, 4);
    EXPECT_EQ(depth.format, ferrin::RenderFormat::D32_FLOAT);
    EXPECT_EQ(recorded(depth.texture).name, "Render Target Depth #256");
    EXPECT_EQ(recorded(depth.texture).desc.flags, ferrin::RenderTextureFlag::DEPTH_TARGET);
    EXPECT_FALSE(depth.isMultisampled()); // depth is never resolved
    ASSERT_NE(depth.depthFramebuffer(), nullptr);
    ASSERT_NE(depth.dummyTexture, nullptr);
    EXPECT_EQ(recorded(depth.dummyTexture).name, "Render Target Dummy");
    EXPECT_EQ(recorded(depth.dummyTexture).desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(recorded(depth.dummyTexture).desc.format, ferrin::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(recorded(depth.framebuffer).colorAttachments[0], depth.dummyTexture.get());
    EXPECT_EQ(recorded(depth.framebuffer).depthAttachment, depth.texture.get());

    // The memory each holds: 8 × 4 pixels of 8 bytes, of 4 bytes at 4 samples plus the resolved
    // copy, and 4-sample depth plus its 4-sample dummy.
    EXPECT_EQ(single.memoryBytes(), 8u * 4 * 8);
    EXPECT_EQ(multisampled.memoryBytes(), 8u * 4 * 4 * 4 + 8 * 4 * 4);
    EXPECT_EQ(depth.memoryBytes(), 8u * 4 * 4 * 4 * 2);
}

TEST(RenderTargetManager, KeysFindTheirTargetsAndOverridesComeFirst) {
    Lumara::RenderTargetManager manager;
    const RenderTargetKey color(0x80200000u, 320, 2, RenderTargetKey::Color);
    const RenderTargetKey depth(0x80200000u, 320, 2, RenderTargetKey::Depth);
    RenderTarget* first = manager.get(color);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.get(color), first);
    EXPECT_TRUE(first->isEmpty());
    EXPECT_EQ(first->address, 0x80200000u);
    RenderTarget* other = manager.get(depth);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->usage, RenderTarget::Depth);

    RenderTarget elsewhere(1, RenderTarget::Color, samples(1), false);
    manager.setOverride(color, &elsewhere);
    EXPECT_EQ(manager.get(color), &elsewhere);
    EXPECT_EQ(manager.get(color, true), first);
    manager.removeOverride(color);
    EXPECT_EQ(manager.get(color), first);

    // Settings reach only the targets made after them; destroying makes new, empty ones while the
    // overrides stay.
    Lumara::Multisampling four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    manager.setUsesHDR(true);
    manager.setOverride(depth, &elsewhere);
    EXPECT_EQ(manager.get(color)->multisampling.sampleCount, 1u);
    manager.destroyTargets();
    EXPECT_EQ(manager.ownedCount(), 0u);
    RenderTarget* remade = manager.get(color);
    EXPECT_EQ(remade->multisampling.sampleCount, 4u);
    EXPECT_EQ(remade->usesHDR, 1u);
    EXPECT_EQ(manager.get(depth), &elsewhere);

    EXPECT_TRUE(RenderTargetKey().isEmpty());
    EXPECT_TRUE(RenderTargetKey(0x80000000u, 0, 2, RenderTargetKey::Color).isEmpty());
    EXPECT_TRUE(RenderTargetKey(0x80000000u, 320, 2, RenderTargetKey::None).isEmpty());
    EXPECT_FALSE(color.isEmpty());
}

TEST_F(RenderTargets, TheCacheKeepsOneEntryPerPairOfTargetsUntilOneIsRemoved) {
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    RenderTarget depthA(2, RenderTarget::Depth, samples(1), false);
    RenderTarget depthB(3, RenderTarget::Depth, samples(1), false);
    RenderTarget otherColor(4, RenderTarget::Color, samples(1), false);
    for (RenderTarget* target : {&color, &depthA, &depthB, &otherColor}) target->resize(&worker_, 16, 16);
    const RenderTargetKey colorKey(1, 16, 2, RenderTargetKey::Color);
    const RenderTargetKey depthKeyA(2, 16, 2, RenderTargetKey::Depth);
    const RenderTargetKey depthKeyB(3, 16, 2, RenderTargetKey::Depth);

    Lumara::TargetFramebufferCache cache(&device_);
    // Without a colour target: a depth-write framebuffer with no colour attachment and a read-only one.
    Lumara::TargetFramebuffer& depthOnly = cache.getFramebuffer({{}, depthKeyA, 0}, nullptr, &depthA);
    ASSERT_NE(depthOnly.depthWrite, nullptr);
    ASSERT_NE(depthOnly.depthRead, nullptr);
    EXPECT_TRUE(recorded(depthOnly.depthWrite).colorAttachments.empty());
    EXPECT_EQ(recorded(depthOnly.depthWrite).depthAttachment, depthA.texture.get());
    EXPECT_FALSE(recorded(depthOnly.depthWrite).depthReadOnly);
    EXPECT_TRUE(recorded(depthOnly.depthRead).depthReadOnly);

    Lumara::TargetFramebuffer& both = cache.getFramebuffer({colorKey, depthKeyB, 0}, &color, &depthB);
    EXPECT_EQ(recorded(both.depthWrite).colorAttachments[0], color.texture.get());
    // A present entry is answered unchanged, whatever targets come with the key.
    EXPECT_EQ(&cache.getFramebuffer({colorKey, depthKeyB, 0}, &otherColor, &depthA), &both);
    EXPECT_EQ(both.colorTarget, &color);
    // The discriminator makes another entry.
    cache.getFramebuffer({colorKey, depthKeyB, 1}, &otherColor, &depthB);
    Lumara::TargetFramebuffer& colorOnly = cache.getFramebuffer({colorKey, {}, 0}, &color, nullptr);
    EXPECT_EQ(colorOnly.depthRead, nullptr);
    EXPECT_EQ(recorded(colorOnly.depthWrite).depthAttachment, nullptr);
    ASSERT_EQ(cache.size(), 4u);

    // depthB is the depth of two entries, color the colour of... the other two plus one with depthB.
    cache.removeTarget(&color); // {color, depthB, 0} and {color, none, 0}
    EXPECT_EQ(cache.size(), 2u);
    cache.removeTarget(&depthB); // {otherColor, depthB, 1}
    EXPECT_EQ(cache.size(), 1u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(RenderTargets, RemovingATargetUsedByThreeEntriesRemovesAllThree) {
    RenderTarget color(1, RenderTarget::Color, samples(1), false);
    RenderTarget depth(2, RenderTarget::Depth, samples(1), false);
    RenderTarget other(3, RenderTarget::Color, samples(1), false);
    for (RenderTarget* target : {&color, &depth, &other}) target->resize(&worker_, 16, 16);
    const RenderTargetKey colorKey(1, 16, 2, RenderTargetKey::Color);
    const RenderTargetKey depthKey(2, 16, 2, RenderTargetKey::Depth);
    const RenderTargetKey otherKey(3, 16, 2, RenderTargetKey::Color);
    Lumara::TargetFramebufferCache cache(&device_);
    cache.getFramebuffer({depthKey, {}, 0}, &depth, nullptr);      // as colour
    cache.getFramebuffer({colorKey, depthKey, 0}, &color, &depth); // as depth
    cache.getFramebuffer({otherKey, depthKey, 0}, &other, &depth); // as depth
    cache.getFramebuffer({otherKey, {}, 0}, &other, nullptr);
    cache.removeTarget(&depth);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(RenderTargets, AGameTouchingManyAddressesStaysUnderTheBudget) {
    Lumara::RenderTargetManager manager;
    Lumara::TargetFramebufferCache cache(&device_);
    constexpr std::uint64_t targetBytes = 64 * 48 * 4;
    constexpr std::uint64_t budget = 40 * targetBytes;
    constexpr std::uint32_t frames = 1000;
    std::uint64_t highest = 0;
    // Each frame draws into a framebuffer at a new address and shows the one at a fixed address.
    const RenderTargetKey shown(0x81000000u, 64, 2, RenderTargetKey::Color);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const RenderTargetKey key(0x80000000u + frame * 0x1000u, 64, 2, RenderTargetKey::Color);
        RenderTarget* target = manager.get(key);
        target->resize(&worker_, 64, 48);
        cache.getFramebuffer({key, {}, 0}, target, nullptr);
        manager.get(shown)->resize(&worker_, 64, 48);
        manager.advanceFrame();
        manager.evictStale(cache, budget);
        highest = std::max(highest, manager.ownedBytes());
    }
    // The stale ones go; what was used within the last stretch of frames stays whatever it costs.
    const std::uint64_t recent = (Lumara::RenderTargetManager::staleFrames + 1) * targetBytes;
    EXPECT_LE(highest, std::max(budget, recent) + targetBytes);
    // The targets of the last staleFrames - 1 frames, and the shown one.
    EXPECT_EQ(manager.ownedCount(), Lumara::RenderTargetManager::staleFrames);
    EXPECT_EQ(cache.size(), manager.ownedCount() - 1); // the shown target never had an entry
    // The target in use every frame survived.
    EXPECT_FALSE(manager.get(shown)->isEmpty());
}

TEST(RenderHooks, SlotsAreEmptyUntilSetAndEmptiedByNull) {
    static int calls = 0;
    Lumara::setRenderHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(Lumara::getRenderHookInit(), nullptr);
    EXPECT_EQ(Lumara::getRenderHookDraw(), nullptr);
    EXPECT_EQ(Lumara::getRenderHookDeinit(), nullptr);
    Lumara::setRenderHooks(
        nullptr, [](ferrin::RenderCommandList*, ferrin::RenderFramebuffer*) { ++calls; },
        [] { calls += 10; });
    EXPECT_EQ(Lumara::getRenderHookInit(), nullptr);
    ASSERT_NE(Lumara::getRenderHookDraw(), nullptr);
    Lumara::getRenderHookDraw()(nullptr, nullptr);
    Lumara::getRenderHookDeinit()();
    EXPECT_EQ(calls, 11);
    Lumara::setRenderHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(Lumara::getRenderHookDraw(), nullptr);
}

} // namespace render_target_test
