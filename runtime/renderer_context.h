// The runtime's view of a renderer. The host's factory creates the one context on the Gfx Thread,
// which makes every call on it; the host's renderer implements it.
#pragma once

#include "runtime/graphics_config.h"
#include "runtime/os_task.h"
#include "runtime/window_handle.h"

#include <cstdint>
#include <memory>
#include <string>

namespace drovik::renderer {

// How the renderer's start went; set by the implementation while it starts.
enum SetupResult : std::uint32_t {
    setup_success = 0,
    setup_dynamic_library_error = 1,
    setup_api_not_supported = 2,
    setup_api_init_failed = 3,
    setup_no_device = 4,
};

// Graphics API numbering.
enum GraphicsApi : std::uint32_t {
    api_auto = 0,
    api_d3d12 = 1,
    api_vulkan = 2,
    api_metal = 3,
};

class RendererContext {
public:
    virtual ~RendererContext() = default;
    // The renderer came up; when false the runtime reports the setup result and ends.
    virtual bool valid() = 0;
    virtual std::uint32_t get_setup_result() const { return setup_result; }
    virtual std::uint32_t get_chosen_api() const { return chosen_api; }
    // True when `fresh` is now the applied configuration.
    virtual bool update_config(const GraphicsConfig& applied, const GraphicsConfig& fresh) = 0;
    virtual void enable_present_early() = 0;
    // Runs one graphics task; the runtime posts its done messages as soon as this returns.
    virtual void send_dl(const OSTask* task) = 0;
    // A frame while no game runs, at this frame-buffer guest address.
    virtual void send_dummy_workload(std::uint32_t frame_buffer) = 0;
    // One retrace; the registers are at current_vi_registers().
    virtual void update_screen() = 0;
    virtual void shutdown() = 0;
    virtual std::uint32_t get_display_framerate() = 0;
    virtual float get_resolution_scale() = 0;

protected:
    RendererContext() = default;
    std::uint32_t setup_result = setup_success;
    std::uint32_t chosen_api = api_auto;
};

// Calls the host's factory; without one, tells the player and ends the process with status 1.
std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window,
                                                       bool developer_mode);

// The host's name for the API when it gives one, else "Auto", "D3D12", "Vulkan", "Metal" or
// "[Unknown graphics API]".
std::string graphics_api_name(std::uint32_t api);

} // namespace drovik::renderer
