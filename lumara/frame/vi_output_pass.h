// The last GPU pass of every shown frame: the rendered image of the displayed framebuffer drawn into
// the swap-chain image or a capture texture, fitted to the target with the console's aspect, through
// the configured filter and with the video interface's gamma.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_records.h"
#include "ferrin/render_sampler.h"
#include "ferrin/render_swap_chain.h"
#include "ferrin/render_texture.h"
#include "lumara/frame/vi.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/shader_library.h"

#include <cstdint>
#include <memory>

namespace Lumara {

class VIOutputPass {
public:
    // The user configuration's filtering values.
    enum Filtering : uint32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };

    struct Input {
        ferrin::RenderDevice* device = nullptr;
        ferrin::RenderCommandList* commandList = nullptr;
        ferrin::RenderTexture* sourceTexture = nullptr; // resolved or downsampled, in shader-read state
        ferrin::RenderSwapChain* swapChain = nullptr;   // sizes the pass when the target size is 0
        const ShaderLibrary* shaderLibrary = nullptr;
        float resolutionScale[2] = {1.0f, 1.0f}; // of the image
        uint32_t downsampleFactor = 1;
        uint32_t sourceWidth = 0;
        uint32_t sourceHeight = 0;
        uint32_t filtering = Nearest;
        VI vi;
        bool removeBlackBorders = false;
        uint32_t targetWidth = 0; // both nonzero for a capture texture, 0 for the swap chain
        uint32_t targetHeight = 0;
    };

    struct Fit {
        ferrin::RenderViewport viewport;
        ferrin::RenderRect scissor;
        // Nothing to draw: the image or the target has no area.
        bool empty() const { return viewport.width <= 0.0f || viewport.height <= 0.0f; }
    };

    VIOutputPass() = default;
    VIOutputPass(const VIOutputPass&) = delete;
    VIOutputPass& operator=(const VIOutputPass&) = delete;

    // The image (the 320 x 240 screen, or the shown size without black borders) at the resolution
    // scale over the downsample factor, scaled uniformly to the largest size that fits the target and
    // centred in it. An image or target without area gives an empty fit.
    static Fit fitToSize(float targetWidth, float targetHeight, const VI& vi, const float resolutionScale[2],
                         uint32_t downsampleFactor, bool removeBlackBorders);
    // Whether every pixel of the fit shows one whole texel of the image as the filter samples it: the
    // image has whole-texel sides, the viewport is a whole multiple of them at whole-pixel coordinates
    // (for the linear filter the image's own size: it blends texels it magnifies), the scissor is the
    // viewport, and the source holds the whole image; sizes and edges within a float rounding of whole
    // count as whole. At such scales the pixel-scaling filter samples texel centres.
    static bool showsWholeTexels(const Fit& fit, const float videoResolution[2], uint32_t sourceWidth,
                                 uint32_t sourceHeight, uint32_t filtering);
    // The parts of a target of the given size that the pass may leave undrawn, at most four (above,
    // below, left, right); the count written to `rects`. The pass draws every pixel of its scissor whose
    // centre lies inside the viewport, not on its edge.
    static uint32_t rectsOutside(const Fit& fit, uint32_t targetWidth, uint32_t targetHeight,
                                 ferrin::RenderRect rects[4]);
    static Fit fitToSwapChain(const ferrin::RenderSwapChain& swapChain, const VI& vi, const float resolutionScale[2],
                              uint32_t downsampleFactor, bool removeBlackBorders);

    // Records one full-screen triangle on the input's command list, whose framebuffer is already set
    // and in render-target state. Records nothing for an empty fit.
    void render(const Input& input);

private:
    std::unique_ptr<VideoInterfaceDescriptorSet> descriptorSet_;
    const ferrin::RenderSampler* descriptorSampler_ = nullptr; // the sampler the set was made for
};

} // namespace Lumara
