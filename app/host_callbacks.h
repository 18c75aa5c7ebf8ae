// The host operations the runtime calls from its own threads: signal-processor tasks, audio
// output, controller input and the player's error messages.
#pragma once

#include "runtime/runtime_callbacks.h"

#include <cstddef>
#include <cstdint>

namespace zanth {

// The microcode for a task: audio tasks run the game library's audio microcode (or the null
// runner with "--null-audio"); any other type is counted, reported and gets the null runner.
drovik::rsp::microcode_t run_rsp_task(const OSTask* task);
std::uint32_t run_null_task(std::uint8_t* rdram, std::uint32_t microcode_address);
// Runs the library's audio microcode; always reports a normal end, counting and logging (the first
// five) abnormal ones.
std::uint32_t run_audio_task(std::uint8_t* rdram, std::uint32_t microcode_address);

void queue_audio(std::int16_t* samples, std::size_t count);
std::uint32_t audio_frames_remaining();
void set_audio_frequency(std::uint32_t hz);

void poll_input();
bool get_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y);
void set_rumble(int port, bool on);
drovik::input::connected_device_info_t get_device_info(int port);

void on_vi_retrace();
void message_box(const char* text);

} // namespace zanth
