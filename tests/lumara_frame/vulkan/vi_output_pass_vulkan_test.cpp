// The video-output pass on lavapipe with validation on: an image of 5-bit colours (widened as the
// console's 16-bit pixels are) fitted into a wider target through each filter, with and without the
// video interface's gamma, black around it, and nothing read past the image in its texture; and a
// picture whose edges the registers put inside the target at fractions of a pixel, drawn as the
// present thread draws it, clearing only around it.
#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/vi_output_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ferrin_test {
namespace vi_output_pass_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;
using Lumara::VI;
using Lumara::VIOutputPass;

// The image is 8 x 6: the 320 x 240 screen downsampled by 40, in the top-left of a 10 x 8 texture.
constexpr std::uint32_t imageWidth = 8, imageHeight = 6, textureWidth = 10, textureHeight = 8;
// 20 x 12: the image doubled is 16 x 12, two black columns on either side.
constexpr std::uint32_t targetWidth = 20, targetHeight = 12, left = 2;

std::uint8_t widen5(std::uint32_t c) {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

std::uint8_t gammaByte(std::uint8_t value, float gamma) {
    return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(value / 255.0, double(gamma))));
}

VI registers(bool gamma) {
    VI vi;
    vi.status = 2 | (gamma ? 8u : 0u);
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class VIOutputPassTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        pass_ = std::make_unique<VIOutputPass>();
    }

    void TearDown() override {
        pass_.reset();
        ComputePassTest::TearDown();
    }

    // The target's B8G8R8A8 bytes after the pass drew the texels (R8G8B8A8, textureWidth x
    // textureHeight) into it.
    std::vector<std::uint8_t> draw(const std::vector<std::uint8_t>& texels, std::uint32_t filtering, bool gamma) {
        return render(texels, registers(gamma), filtering, targetWidth, targetHeight, false);
    }

    // The target, filled with white first, after the present thread's drawing of the texels: black
    // cleared around the fitted picture, then the pass. B8G8R8A8 bytes.
    std::vector<std::uint8_t> present(const std::vector<std::uint8_t>& texels, const VI& vi,
                                      std::uint32_t filtering, std::uint32_t width, std::uint32_t height) {
        return render(texels, vi, filtering, width, height, true);
    }

private:
    // A plain draw clears the target black; a present fills it white and clears black only around the
    // picture, so a pixel the pass should have drawn and did not stays white.
    std::vector<std::uint8_t> render(const std::vector<std::uint8_t>& texels, const VI& vi, std::uint32_t filtering,
                                     std::uint32_t width, std::uint32_t height, bool asPresented) {
        auto source = uploadedTexture(textureWidth, textureHeight, RenderFormat::R8G8B8A8_UNORM, texels.data(),
                                      texels.size());
        ColorTarget target = colorTarget(*device_, width, height, RenderFormat::B8G8R8A8_UNORM);
        toLayout(target.texture.get(), RenderTextureLayout::COLOR_WRITE, ferrin::RenderBarrierStage::GRAPHICS);
        list_->setFramebuffer(target.framebuffer.get());
        if (asPresented) {
            list_->clearColor(0, {1.0f, 1.0f, 1.0f, 1.0f}, nullptr, 0);
            const float scale[2] = {1.0f, 1.0f};
            const VIOutputPass::Fit fit = VIOutputPass::fitToSize(float(width), float(height), vi, scale, 40, true);
            ferrin::RenderRect outside[4];
            const std::uint32_t count = VIOutputPass::rectsOutside(fit, width, height, outside);
            if (count != 0) list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, outside, count);
        } else {
            list_->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0);
        }
        VIOutputPass::Input input;
        input.device = device_.get();
        input.commandList = list_;
        input.sourceTexture = source.get();
        input.shaderLibrary = library_.get();
        input.downsampleFactor = 40;
        input.sourceWidth = textureWidth;
        input.sourceHeight = textureHeight;
        input.filtering = filtering;
        input.vi = vi;
        input.removeBlackBorders = asPresented;
        input.targetWidth = width;
        input.targetHeight = height;
        pass_->render(input);
        const std::uint64_t size = std::uint64_t(width) * height * 4;
        auto readback = readBack(target.texture.get(), width, height, RenderFormat::B8G8R8A8_UNORM, size);
        run();
        return bufferBytes(*readback, size);
    }

protected:
    // White outside the image: a read past it would show.
    static std::vector<std::uint8_t> texture(std::uint8_t (*colour)(std::uint32_t, std::uint32_t, int)) {
        std::vector<std::uint8_t> texels(textureWidth * textureHeight * 4, 255);
        for (std::uint32_t y = 0; y < imageHeight; ++y) {
            for (std::uint32_t x = 0; x < imageWidth; ++x) {
                for (int c = 0; c < 3; ++c) texels[(y * textureWidth + x) * 4 + c] = colour(x, y, c);
            }
        }
        return texels;
    }

    std::unique_ptr<VIOutputPass> pass_;
};

// A 5-bit pattern that differs in every pixel and channel.
std::uint8_t pattern(std::uint32_t x, std::uint32_t y, int c) {
    return widen5((x * 3 + y * 5 + std::uint32_t(c) * 11) & 31);
}

std::uint8_t flat(std::uint32_t, std::uint32_t, int c) {
    static constexpr std::uint32_t colour[3] = {21, 9, 30};
    return widen5(colour[c]);
}

TEST_F(VIOutputPassTest, NearestDoublesEveryPixelAndAppliesTheGamma) {
    for (bool gamma : {false, true}) {
        const std::vector<std::uint8_t> pixels = draw(texture(pattern), VIOutputPass::Nearest, gamma);
        const float exponent = registers(gamma).gamma();
        for (std::uint32_t y = 0; y < targetHeight; ++y) {
            for (std::uint32_t x = 0; x < targetWidth; ++x) {
                const std::uint8_t* bgra = &pixels[(y * targetWidth + x) * 4];
                const bool inside = x >= left && x < left + 2 * imageWidth;
                for (int c = 0; c < 3; ++c) {
                    const int expected = inside ? gammaByte(pattern((x - left) / 2, y / 2, c), exponent) : 0;
                    EXPECT_NEAR(bgra[2 - c], expected, gamma ? 1 : 0)
                        << "gamma " << gamma << " at " << x << "," << y << " channel " << c;
                }
                EXPECT_EQ(bgra[3], 255);
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(VIOutputPassTest, EveryFilterKeepsAFlatColourFlat) {
    for (std::uint32_t filtering : {VIOutputPass::Nearest, VIOutputPass::Linear, VIOutputPass::AntiAliasedPixelScaling}) {
        const std::vector<std::uint8_t> pixels = draw(texture(flat), filtering, true);
        for (std::uint32_t y = 0; y < targetHeight; ++y) {
            for (std::uint32_t x = 0; x < targetWidth; ++x) {
                const std::uint8_t* bgra = &pixels[(y * targetWidth + x) * 4];
                const bool inside = x >= left && x < left + 2 * imageWidth;
                for (int c = 0; c < 3; ++c) {
                    const int expected = inside ? gammaByte(flat(0, 0, c), 0.45454544f) : 0;
                    EXPECT_NEAR(bgra[2 - c], expected, 1)
                        << "filter " << filtering << " at " << x << "," << y << " channel " << c;
                }
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

// Without black borders the picture is the shown size the registers give, fitted uniformly: the
// pixels whose centres lie inside the fitted rectangle show it, every other pixel is black, and none
// keeps the white the target held before. The rectangles, from the fit (320 x 240 screen units, 1/40
// downsampled, scaled by k and centred): a 320 x 120 picture (236 half lines from 0x25) is 8 x 3 texels
// at k = 2.5 in 20 x 12, rows 2.25 to 9.75; a 160 x 240 picture is 4 x 6 texels at k = 2 in 19 x 12,
// columns 5.5 to 13.5, both edges on pixel centres.
TEST_F(VIOutputPassTest, ThePictureTheRegistersShowIsFramedInBlackAndEveryPixelIsDrawn) {
    const struct {
        const char* what;
        std::uint32_t screenWidth;
        std::uint32_t vStart;
        std::uint32_t image[2]; // in texels
        std::uint32_t target[2];
        std::uint32_t inside[4]; // left, top, right, bottom: the pixels that show the picture
    } cases[] = {
        {"letterboxed", 320, 0x00250111, {8, 3}, {20, 12}, {0, 2, 20, 10}},
        {"pillarboxed", 160, 0x002501FF, {4, 6}, {19, 12}, {6, 0, 13, 12}},
    };
    for (const auto& c : cases) {
        VI vi = registers(false);
        vi.width = c.screenWidth;
        vi.vStart = c.vStart;
        ASSERT_EQ(vi.screenSize().width / 40, c.image[0]) << c.what;
        ASSERT_EQ(vi.screenSize().height / 40, c.image[1]) << c.what;
        std::vector<std::uint8_t> texels(textureWidth * textureHeight * 4, 255);
        for (std::uint32_t y = 0; y < c.image[1]; ++y) {
            for (std::uint32_t x = 0; x < c.image[0]; ++x) {
                for (int ch = 0; ch < 3; ++ch) texels[(y * textureWidth + x) * 4 + ch] = flat(x, y, ch);
            }
        }
        for (std::uint32_t filtering :
             {VIOutputPass::Nearest, VIOutputPass::Linear, VIOutputPass::AntiAliasedPixelScaling}) {
            const std::vector<std::uint8_t> pixels = present(texels, vi, filtering, c.target[0], c.target[1]);
            for (std::uint32_t y = 0; y < c.target[1]; ++y) {
                for (std::uint32_t x = 0; x < c.target[0]; ++x) {
                    const std::uint8_t* bgra = &pixels[(y * c.target[0] + x) * 4];
                    const bool inside =
                        x >= c.inside[0] && x < c.inside[2] && y >= c.inside[1] && y < c.inside[3];
                    for (int ch = 0; ch < 3; ++ch) {
                        EXPECT_EQ(bgra[2 - ch], inside ? flat(0, 0, ch) : 0)
                            << c.what << " filter " << filtering << " at " << x << "," << y << " channel "
                            << ch;
                    }
                    EXPECT_EQ(bgra[3], 255) << c.what << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

// The linear and anti-aliased pixel-scaling filters against a sampling of the same texture on the CPU.
// At pixel (x, y) the image position p (in image pixels) follows from the fitted rectangle; pixel
// scaling first moves p towards its nearest pixel centre by how far one target pixel reaches in the
// image; both then sample bilinearly, clamped half a texel inside the image.
double referenceSample(std::uint32_t filtering, std::uint32_t x, std::uint32_t y, int c) {
    const double scale[2] = {double(imageWidth) / (2 * imageWidth), double(imageHeight) / targetHeight};
    double p[2] = {(x + 0.5 - left) * scale[0], (y + 0.5) * scale[1]};
    const double size[2] = {imageWidth, imageHeight};
    for (int axis = 0; axis < 2; ++axis) {
        if (filtering == VIOutputPass::AntiAliasedPixelScaling) {
            const double centre = std::floor(p[axis] + 0.5);
            p[axis] = std::clamp((p[axis] - centre) / scale[axis] + centre, centre - 0.5, centre + 0.5);
        }
        p[axis] = std::clamp(p[axis], 0.5, size[axis] - 0.5);
    }
    const double sx = p[0] - 0.5, sy = p[1] - 0.5;
    const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    const auto x0 = static_cast<std::uint32_t>(std::floor(sx)), y0 = static_cast<std::uint32_t>(std::floor(sy));
    const auto at = [&](std::uint32_t tx, std::uint32_t ty) {
        return double(pattern(std::min(tx, imageWidth - 1), std::min(ty, imageHeight - 1), c));
    };
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST_F(VIOutputPassTest, LinearAndPixelScalingMatchACpuSampling) {
    for (std::uint32_t filtering : {VIOutputPass::Linear, VIOutputPass::AntiAliasedPixelScaling}) {
        const std::vector<std::uint8_t> pixels = draw(texture(pattern), filtering, false);
        for (std::uint32_t y = 0; y < targetHeight; ++y) {
            for (std::uint32_t x = left; x < left + 2 * imageWidth; ++x) {
                const std::uint8_t* bgra = &pixels[(y * targetWidth + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(bgra[2 - c], referenceSample(filtering, x, y, c), 2.0)
                        << "filter " << filtering << " at " << x << "," << y << " channel " << c;
                }
            }
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace vi_output_pass_vulkan_test
} // namespace ferrin_test
