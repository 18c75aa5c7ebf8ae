/*
 * Places the image in the target, picks a pipeline and sampler for it, and records one draw. The
 * fit comes first, as a fractional viewport and a whole-pixel scissor, and the later steps rely on
 * both: the whole-texel test compares them with the image and source sizes, and the search for
 * undrawn parts intersects them. The geometry functions are static and keep no state. Between
 * calls to the render method only the descriptor set and the sampler it was made for survive.
 */
#include "lumara/frame/vi_output_pass.h"

#include "lumara/shaders/fixed_pass_constants.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

VIOutputPass::Fit VIOutputPass::fitToSize(float targetWidth, float targetHeight, const VI& vi,
                                          const float resolutionScale[2], uint32_t downsampleFactor,
                                          bool removeBlackBorders) {
    float sourceWidth = 320.0f;
    float sourceHeight = 240.0f;
    // With the borders kept, the registers do not affect the fitted shape, which is then 4:3 at
    // equal resolution scales.
    if (removeBlackBorders) {
        const VI::Size size = vi.screenSize();
        sourceWidth = static_cast<float>(size.width);
        sourceHeight = static_cast<float>(size.height);
    }
    const float downsample = static_cast<float>(downsampleFactor == 0 ? 1 : downsampleFactor);
    const float imageWidth = resolutionScale[0] * sourceWidth / downsample;
    const float imageHeight = resolutionScale[1] * sourceHeight / downsample;
    Fit fit;
    // The test is negated so that a NaN side also ends in the empty fit, before any division by a
    // side.
    if (!(imageWidth > 0.0f && imageHeight > 0.0f && targetWidth > 0.0f && targetHeight > 0.0f)) {
        fit.viewport.width = 0.0f;
        fit.viewport.height = 0.0f;
        return fit;
    }

    // The tighter side decides the scale. A 320 x 240 image in a 1920 x 1080 target has 1.33 <
    // 1.78, so k = 1080 / 240 = 4.5 and the image becomes 1440 x 1080.
    const float k = imageWidth / imageHeight < targetWidth / targetHeight ? targetHeight / imageHeight
                                                                          : targetWidth / imageWidth;
    // A rectangle in units of the screen size, as a corner pair in the target.
    const auto place = [&](const float4& r, float& left, float& top, float& right, float& bottom) {
        // Coordinates are taken from the image's centre, scaled, then moved to the target's
        // centre. In the 1920 x 1080 example the left edge is (0 - 160) * 4.5 + 960 = 240 and the
        // right edge is 1680.
        left = (r.x * imageWidth - imageWidth / 2.0f) * k + targetWidth / 2.0f;
        top = (r.y * imageHeight - imageHeight / 2.0f) * k + targetHeight / 2.0f;
        right = ((r.x + r.z) * imageWidth - imageWidth / 2.0f) * k + targetWidth / 2.0f;
        bottom = ((r.y + r.w) * imageHeight - imageHeight / 2.0f) * k + targetHeight / 2.0f;
    };
    float left = 0, top = 0, right = 0, bottom = 0;
    place(vi.viewRect(), left, top, right, bottom);
    fit.viewport = {left, top, right - left, bottom - top, 0.0f, 1.0f};
    place(vi.cropRect(), left, top, right, bottom);
    // The scissor needs whole pixels while the viewport keeps its fractions, so the two can
    // disagree at an edge by up to half a pixel. Code that asks which pixels are drawn has to look
    // at both.
    fit.scissor = {static_cast<int32_t>(std::lroundf(left)), static_cast<int32_t>(std::lroundf(top)),
                   static_cast<int32_t>(std::lroundf(right)), static_cast<int32_t>(std::lroundf(bottom))};
    return fit;
}

VIOutputPass::Fit VIOutputPass::fitToSwapChain(const ferrin::RenderSwapChain& swapChain, const VI& vi,
                                               const float resolutionScale[2], uint32_t downsampleFactor,
                                               bool removeBlackBorders) {
    return fitToSize(static_cast<float>(swapChain.getWidth()), static_cast<float>(swapChain.getHeight()), vi,
                     resolutionScale, downsampleFactor, removeBlackBorders);
}

uint32_t VIOutputPass::rectsOutside(const Fit& fit, uint32_t targetWidth, uint32_t targetHeight,
                                    ferrin::RenderRect rects[4]) {
    const int32_t width = static_cast<int32_t>(targetWidth);
    const int32_t height = static_cast<int32_t>(targetHeight);
    const ferrin::RenderViewport& viewport = fit.viewport;
    // Pixel i is drawn when its centre i + 0.5 lies strictly between the viewport's edges.
    const auto firstInside = [](float edge) { return static_cast<int32_t>(std::floor(edge - 0.5f)) + 1; };
    // The end is exclusive. An edge at 1680.5 gives 1680, so 1679 is the last pixel drawn, because
    // the centre of 1680 lies on the edge. On the other side, an edge at 240.5 gives 241 as the
    // first pixel.
    const auto endInside = [](float edge) { return static_cast<int32_t>(std::ceil(edge - 0.5f)); };
    const int32_t left = std::clamp(std::max(fit.scissor.left, firstInside(viewport.x)), 0, width);
    // Using left as the lower bound makes an empty drawn area collapse to right == left instead of
    // turning round. The strips added below then still cover the whole target.
    const int32_t right = std::clamp(std::min(fit.scissor.right, endInside(viewport.x + viewport.width)), left, width);
    const int32_t top = std::clamp(std::max(fit.scissor.top, firstInside(viewport.y)), 0, height);
    const int32_t bottom =
        std::clamp(std::min(fit.scissor.bottom, endInside(viewport.y + viewport.height)), top, height);
    uint32_t count = 0;
    const auto add = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        if (l < r && t < b) rects[count++] = {l, t, r, b};
    };
    // The upper and lower strips take the full width and the side strips only the rows between
    // them, so no pixel is listed twice. Strips without area are dropped, and the count may be
    // anything from 0 to 4.
    add(0, 0, width, top);
    add(0, bottom, width, height);
    add(0, top, left, bottom);
    add(right, top, width, bottom);
    return count;
}

bool VIOutputPass::showsWholeTexels(const Fit& fit, const float videoResolution[2], uint32_t sourceWidth,
                                    uint32_t sourceHeight, uint32_t filtering) {
    const ferrin::RenderRect& scissor = fit.scissor;
    const auto whole = [](float value) { return value == std::floor(value); };
    // The aspect scale reaches the image's size and place through float products (320 x 3.9999996 for
    // 1280, a left edge at 0.00006): a size or an edge that close to a whole number moves the sampled
    // positions by less than 1/1024 texel across the image, which taking each pixel's texel rounds away
    // as the filters' own float drift does; the picture is the one of the whole size.
    const auto nearWhole = [](float value) {
        const float rounded = std::round(value);
        return std::fabs(value - rounded) <= 1.0f / 1024.0f ? rounded : value;
    };
    const float video[2] = {nearWhole(videoResolution[0]), nearWhole(videoResolution[1])};
    const float x = nearWhole(fit.viewport.x);
    const float y = nearWhole(fit.viewport.y);
    const float width = nearWhole(fit.viewport.width);
    const float height = nearWhole(fit.viewport.height);
    // The height is checked here because the next step divides by it.
    if (!whole(video[0]) || !whole(video[1]) || video[1] <= 0.0f) return false;
    const float scale = height / video[1];
    // A linear filter blends neighbouring texels wherever a texel covers more than one pixel.
    const bool filterSamplesCentres = filtering != Linear || scale == 1.0f;
    // Both axes must share the same whole factor. A 320 x 240 image in a 1280 x 960 viewport gives
    // 4 and 1280 == 4 * 320, which passes; at 1440 x 1080 the factor is 4.5 and fails.
    const bool wholeScale = scale >= 1.0f && whole(scale) && width == scale * video[0];
    // If the image reached past the source, the border samplers and the clamping sampler would
    // give different colours there, so the replacement would be visible.
    const bool sourceHoldsIt =
        video[0] <= static_cast<float>(sourceWidth) && video[1] <= static_cast<float>(sourceHeight);
    const bool scissorIsViewport = whole(x) && whole(y) && static_cast<float>(scissor.left) == x &&
                                   static_cast<float>(scissor.top) == y &&
                                   static_cast<float>(scissor.right) == x + width &&
                                   static_cast<float>(scissor.bottom) == y + height;
    return filterSamplesCentres && wholeScale && sourceHoldsIt && scissorIsViewport;
}

void VIOutputPass::render(const Input& input) {
    const ShaderLibrary& library = *input.shaderLibrary;
    const FixedPipeline* pass = &library.videoInterfaceNearest;
    const ferrin::RenderSampler* sampler = library.nearestSamplers.borderBorder.get();
    if (input.filtering == Linear) {
        pass = &library.videoInterfaceLinear;
        sampler = library.linearSamplers.borderBorder.get();
    } else if (input.filtering == AntiAliasedPixelScaling) {
        pass = &library.videoInterfacePixelScaling;
        sampler = library.linearSamplers.borderBorder.get();
    }

    // Both target sides must be nonzero to be used. If either is 0 the swap chain is dereferenced,
    // so it must be set in that case.
    const Fit fit = input.targetWidth != 0 && input.targetHeight != 0
                        ? fitToSize(static_cast<float>(input.targetWidth), static_cast<float>(input.targetHeight),
                                    input.vi, input.resolutionScale, input.downsampleFactor,
                                    input.removeBlackBorders)
                        : fitToSwapChain(*input.swapChain, input.vi, input.resolutionScale,
                                         input.downsampleFactor, input.removeBlackBorders);
    // Leaves before the descriptor set or the command list is touched.
    if (fit.empty()) return;

    // The shader gets the size from the registers even when the fit used the fixed 320 x 240
    // screen. The two can therefore differ, and the whole-texel test below compares this size with
    // the fitted viewport.
    const VI::Size size = input.vi.screenSize();
    const float downsample = static_cast<float>(input.downsampleFactor == 0 ? 1 : input.downsampleFactor);
    VideoInterfaceCB constants{};
    constants.videoResolution[0] = static_cast<float>(size.width) * input.resolutionScale[0] / downsample;
    constants.videoResolution[1] = static_cast<float>(size.height) * input.resolutionScale[1] / downsample;
    constants.textureResolution[0] = static_cast<float>(input.sourceWidth);
    constants.textureResolution[1] = static_cast<float>(input.sourceHeight);
    constants.gamma = input.vi.gamma();
    // Each pixel shows one whole texel here, as the filter would sample it; sampling its centre spares
    // the filtering that a software rasteriser pays for at every pixel. The centres lie inside the
    // image, so edge clamping, which that rasteriser samples fastest, changes nothing.
    if (showsWholeTexels(fit, constants.videoResolution, input.sourceWidth, input.sourceHeight, input.filtering)) {
        pass = &library.videoInterfaceWholeTexels;
        sampler = library.nearestSamplers.clampClamp.get();
    }

    // The set is made for one sampler, so a change of filter or of the whole-texel choice makes a
    // new one. The device is not compared, so one instance belongs to one device.
    if (descriptorSet_ == nullptr || descriptorSampler_ != sampler) {
        descriptorSet_ = std::make_unique<VideoInterfaceDescriptorSet>(input.device, sampler);
        descriptorSampler_ = sampler;
    }
    // The texture is written on every call, since the source can change while the sampler stays
    // the same.
    descriptorSet_->get()->setTexture(descriptorSet_->gInput, input.sourceTexture,
                                      ferrin::RenderTextureLayout::SHADER_READ, nullptr);

    ferrin::RenderCommandList& list = *input.commandList;
    list.setViewports(&fit.viewport, 1);
    list.setScissors(&fit.scissor, 1);

    list.setPipeline(pass->pipeline.get());
    // Pipeline and layout come from the same pass, and the layout is set before the descriptor set
    // and the constants that are bound against it.
    list.setGraphicsPipelineLayout(pass->pipelineLayout.get());
    list.setGraphicsDescriptorSet(descriptorSet_->get(), 0);
    list.setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    // No vertex buffer is bound, so the vertex shader has to make the three corners from the
    // vertex index.
    list.drawInstanced(3, 1, 0, 0);
}

} // namespace Lumara
