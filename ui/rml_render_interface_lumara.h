// The menus' render interface on the renderer's device: the document engine's immediate triangles,
// scissor rectangle, textures and transform become draws on the present's command list. The menu host
// holds the owner; between beginFrame and endFrame it lets the engine update and render. With eight
// samples for the swap-chain format the menu is drawn into a target of its own, resolved and blended
// over the image at the end of the frame; otherwise straight onto the image.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_interface.h"
#include "ui/doc/render_interface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zanthui {

class RmlRenderInterface_Lumara_impl;

class RmlRenderInterface_Lumara {
public:
    RmlRenderInterface_Lumara();
    ~RmlRenderInterface_Lumara();
    RmlRenderInterface_Lumara(const RmlRenderInterface_Lumara&) = delete;
    RmlRenderInterface_Lumara& operator=(const RmlRenderInterface_Lumara&) = delete;

    // Makes the objects on the device (replacing earlier ones), on the thread that sets the renderer up.
    void init(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device);
    // Destroys every object made on the device.
    void reset();
    // What the document engine draws through; null before init.
    zanth::doc::RenderInterfaceCompatibility* getRmlInterface() const;

    // The present thread's frame, given the swap-chain framebuffer's size.
    void beginFrame(ferrin::RenderCommandList* commandList, std::uint32_t width, std::uint32_t height);
    void endFrame(ferrin::RenderCommandList* commandList, ferrin::RenderFramebuffer* framebuffer);

    // An image a document names as the source of an img: the bytes of a PNG or DDS file, or raw RGBA
    // pixels. Callable from any thread; the latest image of a name wins.
    void queueImageFromBytes(const std::string& name, std::vector<std::uint8_t> bytes);
    void queueImageFromBytes(const std::string& name, std::vector<std::uint8_t> rgba, std::uint32_t width,
                             std::uint32_t height);

    RmlRenderInterface_Lumara_impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<RmlRenderInterface_Lumara_impl> impl_;
};

} // namespace zanthui
