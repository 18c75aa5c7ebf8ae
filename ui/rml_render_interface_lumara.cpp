/*
 * Passes the menu's frame calls and images on to an implementation object that lives from init to
 * reset. Outside that span frames and queued images are dropped silently and getRmlInterface gives
 * null.
 */
#include "ui/rml_render_interface_lumara.h"

#include "ui/rml_render_interface_impl.h"

namespace zanthui {

// Constructor and destructor are defined here because the unique_ptr needs the complete
// implementation type, which the header only declares.
RmlRenderInterface_Lumara::RmlRenderInterface_Lumara() = default;
RmlRenderInterface_Lumara::~RmlRenderInterface_Lumara() = default;

void RmlRenderInterface_Lumara::init(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device) {
    // The old object is destroyed before the new one is built, so the two never hold device
    // objects at the same time.
    impl_.reset();
    impl_ = std::make_unique<RmlRenderInterface_Lumara_impl>(renderInterface, device);
}

void RmlRenderInterface_Lumara::reset() {
    impl_.reset();
}

zanth::doc::RenderInterfaceCompatibility* RmlRenderInterface_Lumara::getRmlInterface() const {
    // The pointer is not owned by the caller and dangles after the next init or reset.
    return impl_.get();
}

void RmlRenderInterface_Lumara::beginFrame(ferrin::RenderCommandList* commandList, std::uint32_t width,
                                           std::uint32_t height) {
    if (impl_ != nullptr) impl_->beginFrame(commandList, width, height);
}

void RmlRenderInterface_Lumara::endFrame(ferrin::RenderCommandList* commandList,
                                         ferrin::RenderFramebuffer* framebuffer) {
    if (impl_ != nullptr) impl_->endFrame(commandList, framebuffer);
}

void RmlRenderInterface_Lumara::queueImageFromBytes(const std::string& name,
                                                    std::vector<std::uint8_t> bytes) {
    if (impl_ != nullptr) impl_->queueImage({0, 0, 0, name, std::move(bytes)});
}

void RmlRenderInterface_Lumara::queueImageFromBytes(const std::string& name, std::vector<std::uint8_t> rgba,
                                                    std::uint32_t width, std::uint32_t height) {
    if (impl_ != nullptr) impl_->queueImage({1, width, height, name, std::move(rgba)});
}

} // namespace zanthui
