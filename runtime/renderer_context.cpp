/*
 * Reaches the host's renderer through the registered callbacks: a missing factory ends the
 * process, while a missing name callback only means that the built-in names are used.
 */
#include "runtime/renderer_context.h"

#include "runtime/error_handling.h"
#include "runtime/runtime_callbacks.h"

namespace drovik::renderer {

std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window,
                                                       bool developer_mode) {
    const callbacks_t& host = callbacks();
    if (host.create_render_context == nullptr) {
        error_handling::message_box(
            "[Error] The mandatory render callback `create_render_context` was not registered");
        error_handling::exit_with_status("runtime/renderer_context", __LINE__, "create_render_context", 1);
    }
    std::unique_ptr<RendererContext> context;
    // The factory hands the context over through the reference; if it leaves the pointer alone,
    // the caller receives null.
    host.create_render_context(context, rdram, window, developer_mode);
    return context;
}

std::string graphics_api_name(std::uint32_t api) {
    // A registered callback has the last word: the name it gives is returned even when empty,
    // without falling back to the list below.
    if (callbacks().get_graphics_api_name != nullptr) {
        std::string name;
        callbacks().get_graphics_api_name(name, api);
        return name;
    }
    switch (api) {
    case api_auto:
        return "Auto";
    case api_d3d12:
        return "D3D12";
    case api_vulkan:
        return "Vulkan";
    case api_metal:
        return "Metal";
    default:
        return "[Unknown graphics API]";
    }
}

} // namespace drovik::renderer
