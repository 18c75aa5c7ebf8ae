// The tables of host callbacks through which the runtime reaches windows, audio devices, controllers
// and the renderer. The host fills them in its start record; the runtime copies each into the unit that
// uses it before any runtime thread starts, and only reads them afterwards. A null callback is one the
// host does not give.
#pragma once

#include "runtime/error_handling.h"
#include "runtime/window_handle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The console library's task and thread records, in guest memory.
struct OSTask;
struct OSThread;

namespace drovik::renderer {
class RendererContext;
} // namespace drovik::renderer

namespace drovik {

namespace rsp {
// One audio-microcode run: (rdram, the task's microcode address) -> exit reason, 1 = normal end.
using microcode_t = std::uint32_t (*)(std::uint8_t* rdram, std::uint32_t microcode_address);
// The host's choice of microcode for a task, null when it has none.
using microcode_selector_t = microcode_t (*)(const OSTask* task);

struct callbacks_t {
    void (*init)();
    bool (*run_task)(std::uint8_t* rdram, const OSTask* task);
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace rsp

namespace renderer {
struct callbacks_t {
    // Mandatory. Called once on the Gfx Thread; the context it returns may be invalid.
    void (*create_render_context)(std::unique_ptr<RendererContext>& out, std::uint8_t* rdram,
                                  WindowHandle window, bool developer_mode);
    void (*get_graphics_api_name)(std::string& out, std::uint32_t graphics_api);
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace renderer

namespace audio {
struct callbacks_t {
    // The samples belong to the game again once the call returns.
    void (*queue_samples)(std::int16_t* samples, std::size_t sample_count);
    std::uint32_t (*get_frames_remaining)();
    void (*set_frequency)(std::uint32_t sample_rate);
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace audio

namespace input {
struct connected_device_info_t {
    std::uint32_t device;    // 1 a controller, 0 nothing
    std::uint32_t accessory; // 0 none, 1 Rumble Pak, other values another accessory
};
struct callbacks_t {
    void (*poll_input)();
    // True when the port answered; x and y have magnitude up to 1.
    bool (*get_input)(int port, std::uint16_t* buttons, float* x, float* y);
    void (*set_rumble)(int port, bool on);
    connected_device_info_t (*get_connected_device_info)(int port);
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace input

namespace gfx {
struct callbacks_t {
    void* (*create_gfx)();
    void (*create_window)(WindowHandle& out, void* gfx_data);
    void (*update_gfx)(void* gfx_data);
};
} // namespace gfx

namespace events {
struct callbacks_t {
    void (*vi_callback)();
    void (*gfx_init_callback)();
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace events

namespace threads {
struct callbacks_t {
    void (*get_game_thread_name)(std::string& out, const OSThread* thread);
};
void set_callbacks(const callbacks_t& callbacks);
const callbacks_t& callbacks();
} // namespace threads

// Copies every table but the graphics one, which stays with the runtime's start.
void set_callbacks(const rsp::callbacks_t& rsp_callbacks, const renderer::callbacks_t& renderer_callbacks,
                   const audio::callbacks_t& audio_callbacks, const input::callbacks_t& input_callbacks,
                   const gfx::callbacks_t& gfx_callbacks, const events::callbacks_t& events_callbacks,
                   const error_handling::callbacks_t& error_handling_callbacks,
                   const threads::callbacks_t& threads_callbacks);

} // namespace drovik
