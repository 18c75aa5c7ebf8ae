// Frames drawn into guest memory at the full sync, on lavapipe with validation on: the renderer state
// is driven through its rasteriser commands as a display list would, the full sync draws the frame's
// pairs and writes their framebuffers back, and guest memory is read as the game would read it. A
// fill and a primitive-coloured rectangle through the raster pipeline; the pixels the frame did not
// draw keep their bytes; a later pair that reads guest memory is drawn in a batch of its own.
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/buffer_uploader.h"
#include "lumara/frame/framebuffer_ram_rendering.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "runtime/guest_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ferrin_test {
namespace framebuffer_ram_rendering_vulkan_test {

constexpr std::uint32_t rdramSize = 64 * 1024;
constexpr std::uint32_t width = 16;
constexpr std::uint32_t first = 0x1000;
constexpr std::uint32_t second = 0x3000;
constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t oneCycle = 0u << 20;
constexpr std::uint32_t noDither = 3u << 6;
constexpr std::uint16_t green = 0x07C1, blue = 0x003F, red = 0xF801;

// (1 - 0) * PRIM + 0 for colour, PRIM alpha, both cycles.
std::uint64_t primitiveCombine() {
    const std::uint64_t a = 6, b = 8, c = 3, d = 7, aa = 7, ab = 7, ac = 7, ad = 3;
    const std::uint64_t low = a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const std::uint64_t high = b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 |
                               ab << 3 | ad;
    return high << 32 | low;
}

class FramebufferRAMRenderingTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        for (std::uint32_t a = 0; a < rdramSize; ++a) {
            vexil::guest::write_u8(rdram_.data(), 0x80000000u | a, static_cast<std::uint8_t>(a * 7 + 1));
        }
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Framebuffer Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        for (auto* uploader : {&drawData_, &vertexData_, &tiles_}) {
            *uploader = std::make_unique<Lumara::BufferUploader>(device_.get());
        }
        shaderCache_ = std::make_unique<Lumara::ShaderCache>(1, 2);
        shaderCache_->setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, *library_, Lumara::Multisampling());
        emulator_.renderToRAM = true;
        state_ = std::make_unique<Lumara::State>(rdram_.data(), &miInterrupt_, [] {}, rdramSize);
        Lumara::StateServices services;
        services.workloadQueue = queue_.get();
        services.presentQueue = presents_.get();
        services.emulatorConfig = &emulator_;
        services.enhancementConfig = &enhancement_;
        services.userConfig = &user_;
        services.framebufferGraphicsWorker = worker_.get();
        services.shaderLibrary = library_.get();
        services.drawDataUploader = drawData_.get();
        services.vertexDataUploader = vertexData_.get();
        services.tileTextureUploader = tiles_.get();
        services.shaderCache = shaderCache_.get();
        state_->setup(services);
        ASSERT_NE(state_->ramRendering, nullptr);
    }

    void TearDown() override {
        state_.reset();
        queue_.reset();
        presents_.reset();
        shaderCache_.reset();
        for (auto* uploader : {&drawData_, &vertexData_, &tiles_}) uploader->reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    Lumara::RDP& rdp() { return *state_->rdp; }

    void colorImage(std::uint32_t address) {
        rdp().setColorImage(0, 2, width, address);
        rdp().setScissor(0, 0, 0, width * 4, 16 * 4);
    }

    // Pixels [x0, x1] x [y0, y1], lower-right included as the fill mode does.
    void fill(std::uint16_t color, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        rdp().setOtherMode(fillCycle, 0);
        rdp().setFillColor(std::uint32_t{color} << 16 | color);
        rdp().fillRect(x0 * 4, y0 * 4, x1 * 4, y1 * 4);
    }

    // Pixels [x0, x1) x [y0, y1) through the raster pipeline in the primitive colour.
    void rectangle(std::uint32_t rgba, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        rdp().setOtherMode(oneCycle | noDither, 0);
        rdp().setCombine(primitiveCombine());
        rdp().setPrimColor(0, 0, rgba);
        rdp().fillRect(x0 * 4, y0 * 4, x1 * 4, y1 * 4);
    }

    // The 16-bit pixel as the game reads it.
    std::uint16_t pixel(std::uint32_t address, std::uint32_t x, std::uint32_t y) const {
        const std::uint32_t at = address + (y * width + x) * 2;
        return static_cast<std::uint16_t>(vexil::guest::read_u8(rdram_.data(), 0x80000000u | at) << 8 |
                                          vexil::guest::read_u8(rdram_.data(), 0x80000000u | (at + 1)));
    }

    std::vector<std::uint8_t> rdram_ = std::vector<std::uint8_t>(rdramSize);
    std::uint32_t miInterrupt_ = 0;
    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::BufferUploader> drawData_, vertexData_, tiles_;
    std::unique_ptr<Lumara::ShaderCache> shaderCache_;
    // The rings' slots keep GPU buffers: they go before the device.
    std::unique_ptr<Lumara::WorkloadQueue> queue_ = std::make_unique<Lumara::WorkloadQueue>();
    std::unique_ptr<Lumara::PresentQueue> presents_ = std::make_unique<Lumara::PresentQueue>();
    Lumara::EmulatorConfiguration emulator_;
    Lumara::EnhancementConfiguration enhancement_;
    Lumara::UserConfiguration user_;
    std::unique_ptr<Lumara::State> state_;
};

TEST_F(FramebufferRAMRenderingTest, TheFullSyncDrawsTheFrameIntoGuestMemory) {
    const std::vector<std::uint8_t> before = rdram_;
    colorImage(first);
    fill(green, 4, 0, 11, 5);
    rectangle(0xFF0000FF, 6, 1, 9, 3);
    state_->fullSync();
    EXPECT_EQ(state_->ramRendering->batchCount(), 1u);

    EXPECT_EQ(pixel(first, 4, 0), green);
    EXPECT_EQ(pixel(first, 11, 5), green);
    EXPECT_EQ(pixel(first, 6, 1), red);
    EXPECT_EQ(pixel(first, 8, 2), red);
    EXPECT_EQ(pixel(first, 9, 2), green) << "the rectangle's right edge is not drawn";
    // The rows the frame drew keep the bytes of the pixels it did not draw, and the rows below it and
    // the memory around the image are untouched.
    const auto unchanged = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t at = first + (y * width + x) * 2;
        return rdram_[at ^ 3] == before[at ^ 3] && rdram_[(at + 1) ^ 3] == before[(at + 1) ^ 3];
    };
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x : {0u, 3u, 12u, 15u}) EXPECT_TRUE(unchanged(x, y)) << x << "," << y;
    }
    for (std::uint32_t x = 0; x < width; ++x) EXPECT_TRUE(unchanged(x, 6)) << x;
    EXPECT_TRUE(std::equal(rdram_.begin(), rdram_.begin() + first, before.begin()));
    EXPECT_TRUE(std::equal(rdram_.begin() + first + width * 2 * 6, rdram_.end(), before.begin() + first + width * 2 * 6));
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(FramebufferRAMRenderingTest, APairThatReadsEarlierWriteBacksIsDrawnInABatchOfItsOwn) {
    emulator_.copyWithGPU = false;
    colorImage(first);
    fill(green, 0, 0, 15, 3);
    colorImage(second);
    fill(blue, 0, 0, 7, 1);
    state_->fullSync();
    EXPECT_EQ(state_->ramRendering->batchCount(), 2u);
    EXPECT_EQ(pixel(first, 15, 3), green);
    EXPECT_EQ(pixel(second, 7, 1), blue);

    // The next frame draws a part of the first image again: the rest keeps the last frame's pixels,
    // brought from guest memory into the target.
    emulator_.copyWithGPU = true;
    colorImage(first);
    rectangle(0xFF0000FF, 0, 0, 4, 2);
    state_->fullSync();
    EXPECT_EQ(state_->ramRendering->batchCount(), 1u);
    EXPECT_EQ(pixel(first, 1, 1), red);
    EXPECT_EQ(pixel(first, 5, 1), green);
    EXPECT_EQ(pixel(first, 15, 3), green);
    EXPECT_EQ(pixel(second, 7, 1), blue);
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace framebuffer_ram_rendering_vulkan_test
} // namespace ferrin_test
