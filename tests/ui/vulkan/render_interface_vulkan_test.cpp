// The menus' render interface on lavapipe with validation on: quads drawn onto a B8G8R8A8 target
// over a known background, read back and compared with colours worked out by hand (texture times
// vertex colour, half-transparent blending, scissor), textures from pixels, from a PNG made by
// ImageMagick and of size 0, and the handles that are never released.
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include "ferrin/render_command_queue.h"
#include "ferrin/render_sync.h"
#include "ui/rml_render_interface_impl.h"
#include "ui/rml_render_interface_lumara.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

namespace ferrin_test {
namespace render_interface_vulkan_test {

using zanth::doc::Colour;
using zanth::doc::Vertex;

constexpr std::uint32_t width = 64; // 256 bytes a row
constexpr std::uint32_t height = 32;

struct Pixel {
    int b, g, r, a;
};

class MenuRenderInterfaceTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        queue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        list_ = queue_->createCommandList();
        fence_ = device_->createCommandFence();
        menu_.init(interface_.get(), device_.get());
        target_ = colorTarget(*device_, width, height, ferrin::RenderFormat::B8G8R8A8_UNORM);
    }
    void TearDown() override {
        menu_.reset();
        target_ = {};
        readback_.reset();
        fence_.reset();
        list_.reset();
        queue_.reset();
        VulkanTest::TearDown();
    }

    zanthui::RmlRenderInterface_Lumara_impl& ri() { return *menu_.impl(); }

    // Starts a frame over a background of the given colour (B, G, R, A as floats).
    void begin(ferrin::RenderColor background) {
        list_->begin();
        const ferrin::RenderTextureBarrier toWrite{target_.texture.get(),
                                                   ferrin::RenderTextureLayout::COLOR_WRITE};
        list_->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
        list_->setFramebuffer(target_.framebuffer.get());
        list_->clearColor(0, background, nullptr, 0);
        menu_.beginFrame(list_.get(), width, height);
    }

    // Ends the frame, runs it and reads the target back.
    void finish() {
        menu_.endFrame(list_.get(), target_.framebuffer.get());
        readback_ = readbackBuffer(*device_, width * height * 4);
        const ferrin::RenderBufferBarrier destination{readback_.get(), ferrin::RenderBufferAccess::WRITE};
        const ferrin::RenderTextureBarrier source{target_.texture.get(),
                                                  ferrin::RenderTextureLayout::COPY_SOURCE};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &destination, 1, &source, 1);
        ferrin::RenderTextureCopyLocation to;
        to.buffer = readback_.get();
        to.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        to.placedFootprint = {ferrin::RenderFormat::B8G8R8A8_UNORM, width, height, 1, width, 0};
        ferrin::RenderTextureCopyLocation from;
        from.texture = target_.texture.get();
        from.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        list_->copyTextureRegion(to, from, 0, 0, 0, nullptr);
        const ferrin::RenderBufferBarrier host{readback_.get(), ferrin::RenderBufferAccess::READ};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_.get()};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        queue_->waitForCommandFence(fence_.get());
        pixels_ = bufferBytes(*readback_, width * height * 4);
    }

    Pixel at(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = &pixels_[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // A rectangle of two triangles, texture coordinates (u0, v0) to (u1, v1) across it.
    void quad(float x0, float y0, float x1, float y1, Colour colour, zanth::doc::TextureHandle texture,
              zanth::doc::Vec2 translation = {}, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        const std::array<Vertex, 4> vertices = {
            Vertex{{x0, y0}, colour, {u0, v0}}, Vertex{{x1, y0}, colour, {u1, v0}},
            Vertex{{x1, y1}, colour, {u1, v1}}, Vertex{{x0, y1}, colour, {u0, v1}}};
        const std::array<std::uint32_t, 6> indices = {0, 1, 2, 0, 2, 3};
        ri().RenderGeometry(vertices.data(), 4, indices.data(), 6, texture, translation);
    }

    zanthui::RmlRenderInterface_Lumara menu_;
    std::unique_ptr<ferrin::RenderCommandQueue> queue_;
    std::unique_ptr<ferrin::RenderCommandList> list_;
    std::unique_ptr<ferrin::RenderCommandFence> fence_;
    ColorTarget target_;
    std::unique_ptr<ferrin::RenderBuffer> readback_;
    std::vector<std::uint8_t> pixels_;
};

void expectNear(const Pixel& got, const Pixel& want, const char* where) {
    EXPECT_NEAR(got.b, want.b, 2) << where;
    EXPECT_NEAR(got.g, want.g, 2) << where;
    EXPECT_NEAR(got.r, want.r, 2) << where;
    EXPECT_NEAR(got.a, want.a, 2) << where;
}

TEST_F(MenuRenderInterfaceTest, TexturedQuadTimesVertexColourAndHalfBlendOverTheBackground) {
    EXPECT_EQ(ri().sampleCount(), 1u) << "lavapipe offers 1 and 4 samples";
    // A 2 x 2 texture of one colour (R 200, G 100, B 40, A 255).
    const std::array<std::uint8_t, 16> texels = {200, 100, 40, 255, 200, 100, 40, 255,
                                                 200, 100, 40, 255, 200, 100, 40, 255};
    zanth::doc::TextureHandle handle = 0;
    begin({0.0f, 0.0f, 1.0f, 1.0f}); // blue background
    ASSERT_TRUE(ri().GenerateTexture(handle, texels.data(), {2, 2}));
    EXPECT_EQ(handle, 2u);
    // Left half: the texture times (R 255, G 128, B 255, A 255), placed by its translation.
    quad(0, 0, 16, 32, {255, 128, 255, 255}, handle, {0, 0});
    // Right half: untextured red at alpha 128 over the blue.
    quad(0, 0, 32, 32, {255, 0, 0, 128}, 0, {32, 0});
    finish();
    expectNear(at(8, 16), {40, 50, 200, 255}, "texture x colour");
    // Colour: 255 x 128/255 of red, blue kept by (1 - 128/255); alpha 128 + 255 x (1 - 128/255).
    expectNear(at(48, 16), {127, 0, 128, 255}, "half blend");
    expectNear(at(24, 16), {255, 0, 0, 255}, "background untouched");
}

TEST_F(MenuRenderInterfaceTest, ScissorOnClipsAndScissorOffDrawsTheWholeFrame) {
    begin({0.0f, 0.0f, 0.0f, 1.0f});
    ri().SetScissorRegion(8, 4, 8, 8);
    ri().EnableScissorRegion(true);
    quad(0, 0, 32, 32, {0, 255, 0, 255}, 0);
    ri().EnableScissorRegion(false);
    quad(32, 0, 64, 16, {0, 0, 255, 255}, 0);
    finish();
    expectNear(at(10, 6), {0, 255, 0, 255}, "inside the scissor");
    expectNear(at(4, 6), {0, 0, 0, 255}, "left of it");
    expectNear(at(10, 13), {0, 0, 0, 255}, "below it");
    expectNear(at(60, 2), {255, 0, 0, 255}, "scissor off");
}

TEST_F(MenuRenderInterfaceTest, TexturesOfSizeZeroOfOddWidthFromAPngAndHandlesNeverReleased) {
    begin({0.0f, 0.0f, 0.0f, 1.0f});
    zanth::doc::TextureHandle empty = 99;
    EXPECT_TRUE(ri().GenerateTexture(empty, nullptr, {0, 16}));
    EXPECT_EQ(empty, 0u);
    quad(0, 0, 8, 8, {10, 20, 30, 255}, empty); // white texture: the vertex colour unchanged

    // 3 x 2, 12 bytes a row, uploaded at a 256-byte pitch: red, green, blue over yellow, cyan, magenta.
    // Each row is drawn over 12 target pixels at its centre (v 0.25, 0.75).
    const std::array<std::uint8_t, 24> stripes = {255, 0,   0, 255, 0, 255, 0,   255, 0,   0, 255, 255,
                                                  255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255};
    zanth::doc::TextureHandle striped = 0;
    ASSERT_TRUE(ri().GenerateTexture(striped, stripes.data(), {3, 2}));
    quad(8, 0, 20, 8, {255, 255, 255, 255}, striped, {}, 0, 0.25f, 1, 0.25f);
    quad(8, 8, 20, 16, {255, 255, 255, 255}, striped, {}, 0, 0.75f, 1, 0.75f);

    std::ifstream png(ZANTH_RED_PNG, std::ios::binary);
    menu_.queueImageFromBytes("red", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(png), {}));
    menu_.queueImageFromBytes("raw", {0, 0, 255, 255}, 1, 1);
    menu_.queueImageFromBytes("raw", {255, 255, 0, 255}, 1, 1); // the later one wins
    zanth::doc::TextureHandle red = 0;
    zanth::doc::Size2i size;
    ASSERT_TRUE(ri().LoadTexture(red, size, "red"));
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    EXPECT_EQ(red, striped + 1);
    quad(24, 0, 32, 8, {255, 255, 255, 255}, red);
    zanth::doc::TextureHandle raw = 0;
    ASSERT_TRUE(ri().LoadTexture(raw, size, "raw"));
    quad(32, 0, 40, 8, {255, 255, 255, 255}, raw);
    zanth::doc::TextureHandle missing = 7;
    EXPECT_TRUE(ri().LoadTexture(missing, size, "never queued"));
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(size.width, 1);
    quad(40, 0, 48, 8, {255, 255, 255, 255}, missing);

    ri().ReleaseTexture(0);
    ri().ReleaseTexture(1);
    EXPECT_TRUE(ri().hasTexture(0));
    EXPECT_TRUE(ri().hasTexture(1));
    quad(0, 16, 8, 24, {255, 255, 255, 255}, 0);
    finish();

    expectNear(at(4, 4), {30, 20, 10, 255}, "size 0 draws white");
    // Linear filtering: at target x the texel coordinate is (x + 0.5 - 8) / 12 x 3 - 0.5, clamped at the
    // edges; x = 14 gives 1.125, seven eighths green and one eighth blue.
    expectNear(at(8, 4), {0, 0, 255, 255}, "first texel, red");
    expectNear(at(14, 4), {32, 223, 0, 255}, "between green and blue");
    expectNear(at(19, 4), {255, 0, 0, 255}, "last texel, blue");
    expectNear(at(8, 12), {0, 255, 255, 255}, "second row's first texel, yellow");
    expectNear(at(14, 12), {255, 223, 32, 255}, "between cyan and magenta");
    expectNear(at(19, 12), {255, 0, 255, 255}, "second row's last texel, magenta");
    expectNear(at(28, 4), {0, 0, 255, 255}, "the PNG is red");
    expectNear(at(36, 4), {0, 255, 255, 255}, "the later raw image");
    expectNear(at(44, 4), {0, 0, 0, 255}, "a missing image draws nothing");
    expectNear(at(4, 20), {255, 255, 255, 255}, "handle 0 kept");

    ri().ReleaseTexture(striped);
    EXPECT_FALSE(ri().hasTexture(striped));
    ri().ReleaseTexture(striped);
}

} // namespace render_interface_vulkan_test
} // namespace ferrin_test
