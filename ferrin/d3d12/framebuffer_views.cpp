#include "ferrin/d3d12/framebuffer_views.h"

#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/dxgi_formats.h"
#include "ferrin/d3d12/texture_view_description.h"

namespace ferrin {

namespace {

// 1, 2 or 3 for the view's dimension when there is a view, else the texture's; 0 for anything else
// (cube views included).
std::uint32_t targetDimensions(const RenderTextureDesc& texture, const RenderTextureViewDesc* view) {
    if (view != nullptr) {
        const auto dimension = static_cast<std::uint32_t>(view->dimension);
        return dimension <= 3 ? dimension : 0;
    }
    return static_cast<std::uint32_t>(texture.dimension);
}

// Everything but the format and the dimension.
D3D12TargetViewDescription targetView(const RenderTextureDesc& texture, const RenderTextureViewDesc* view) {
    D3D12TargetViewDescription target;
    if (view != nullptr) {
        const D3D12TextureViewDescription clamped = textureViewDescription(texture, *view);
        target.mipSlice = clamped.mipSlice;
        target.firstArraySlice = clamped.arrayIndex;
        target.arraySize = clamped.arraySize;
    } else {
        target.arraySize = texture.arraySize;
    }
    return target;
}

// The render-target dimension of a texture or view; TEXTURE3D writes W slice 0 only.
D3D12RtvDimension renderTargetDimension(const RenderTextureDesc& texture, const RenderTextureViewDesc* view) {
    const bool array = texture.arraySize >= 2;
    switch (targetDimensions(texture, view)) {
    case 1:
        return array ? D3D12RtvDimension::TEXTURE1DARRAY : D3D12RtvDimension::TEXTURE1D;
    case 2:
        if (texture.multisampling.sampleCount >= 2) {
            return array ? D3D12RtvDimension::TEXTURE2DMSARRAY : D3D12RtvDimension::TEXTURE2DMS;
        }
        return array ? D3D12RtvDimension::TEXTURE2DARRAY : D3D12RtvDimension::TEXTURE2D;
    case 3:
        return D3D12RtvDimension::TEXTURE3D;
    default:
        return D3D12RtvDimension::UNKNOWN;
    }
}

// Depth-stencil views number the 1D and 2D dimensions one below render-target views (they have no
// buffer dimension) and have no 3D one.
static_assert(std::uint32_t(D3D12DsvDimension::TEXTURE1D) + 1 ==
                  std::uint32_t(D3D12RtvDimension::TEXTURE1D) &&
              std::uint32_t(D3D12DsvDimension::TEXTURE2DMSARRAY) + 1 ==
                  std::uint32_t(D3D12RtvDimension::TEXTURE2DMSARRAY));

} // namespace

D3D12TargetViewDescription renderTargetView(const RenderTextureDesc& texture,
                                            const RenderTextureViewDesc* view) {
    D3D12TargetViewDescription target = targetView(texture, view);
    target.format = toDxgiFormat(view != nullptr ? view->format : texture.format);
    const D3D12RtvDimension dimension = renderTargetDimension(texture, view);
    target.dimension = static_cast<std::uint32_t>(dimension);
    if (dimension == D3D12RtvDimension::TEXTURE3D) target.wSize = 1;
    return target;
}

D3D12TargetViewDescription depthStencilView(const RenderTextureDesc& texture,
                                            const RenderTextureViewDesc* view, bool readOnly) {
    D3D12TargetViewDescription target = targetView(texture, view);
    target.format = toDxgiDepthStencilFormat(view != nullptr ? view->format : texture.format);
    const D3D12RtvDimension dimension = renderTargetDimension(texture, view);
    if (dimension != D3D12RtvDimension::UNKNOWN && dimension != D3D12RtvDimension::TEXTURE3D) {
        target.dimension = static_cast<std::uint32_t>(dimension) - 1;
    }
    if (readOnly) target.flags = D3D12DsvFlag::READ_ONLY_DEPTH;
    return target;
}

} // namespace ferrin
