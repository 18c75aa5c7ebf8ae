// What the host hands the runtime's start: its command-line words, version, window and every table of
// host callbacks.
#pragma once

#include "runtime/runtime_callbacks.h"
#include "runtime/version.h"
#include "runtime/window_handle.h"

#include <array>
#include <cstdint>

namespace vexil {

// External message kinds, in the order of the requeue flags: timer, SP, SI, AI, VI, PI, DP.
inline constexpr std::size_t external_message_kind_count = 7;

struct RuntimeStartRecord {
    std::int32_t argc = 0;
    char** argv = nullptr;
    Version project_version;
    // A null window with thread id drovik::no_window_thread asks the runtime to create the window.
    drovik::WindowHandle window_handle{nullptr, drovik::no_window_thread};
    drovik::rsp::microcode_selector_t rsp_ucode_selector = nullptr;
    drovik::renderer::callbacks_t renderer_callbacks{};
    drovik::audio::callbacks_t audio_callbacks{};
    drovik::input::callbacks_t input_callbacks{};
    drovik::gfx::callbacks_t gfx_callbacks{};
    drovik::events::callbacks_t events_callbacks{};
    drovik::error_handling::callbacks_t error_handling_callbacks{};
    drovik::threads::callbacks_t threads_callbacks{};
    std::array<bool, external_message_kind_count> message_requeue_flags{};
};

} // namespace vexil
