// A texture and the views over parts of it. A texture must outlive its views.
#pragma once

#include "ferrin/render_descriptions.h"

#include <memory>
#include <string>

namespace ferrin {

class RenderTextureView {
public:
    virtual ~RenderTextureView() = default;
};

class RenderTexture {
public:
    virtual ~RenderTexture() = default;

    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    // A debug name, shown by debugging tools and in the validation layer's messages.
    virtual void setName(const std::string& name) = 0;
};

} // namespace ferrin
