// The render-target and depth-stencil views a framebuffer writes for its attachments: the format,
// the dimension (by the view's dimension when a view is given, else the texture's, and by the
// texture's layer and sample counts) and the mip and layers written.
#pragma once

#include "ferrin/render_descriptions.h"

#include <cstdint>

namespace ferrin {

struct D3D12TargetViewDescription {
    std::uint32_t format = 0;    // DXGI
    std::uint32_t dimension = 0; // D3D12RtvDimension or D3D12DsvDimension; 0 where there is none
    std::uint32_t mipSlice = 0;
    std::uint32_t firstArraySlice = 0;
    std::uint32_t arraySize = 0;
    std::uint32_t wSize = 0; // the W slices of a 3D target: one, from slice 0
    std::uint32_t flags = 0; // D3D12DsvFlag set
};

// view may be null: mip 0 and every layer of the texture in its own format.
D3D12TargetViewDescription renderTargetView(const RenderTextureDesc& texture,
                                            const RenderTextureViewDesc* view);

// As a render-target view, in the depth-stencil format; a 3D depth texture has no dimension.
D3D12TargetViewDescription depthStencilView(const RenderTextureDesc& texture,
                                            const RenderTextureViewDesc* view, bool readOnly);

} // namespace ferrin
