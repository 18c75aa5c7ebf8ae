// Game start: the "Game Start Thread" brings up the console-OS layer, waits for the player's choice of
// game, lays out guest memory for the boot and runs the game's entry callback.
#pragma once

#include "runtime/window_handle.h"
#include "vexil/context.h"

#include <cstdint>

namespace vexil {

struct GameStartArgs {
    std::uint8_t* rdram;
    drovik::WindowHandle window;
};

// Fixed guest addresses of the boot.
inline constexpr std::uint32_t tv_type_address = 0x8000'0300u;
inline constexpr std::uint32_t cartridge_base_address = 0x8000'0308u;
inline constexpr std::uint32_t reset_type_address = 0x8000'030Cu;
inline constexpr std::uint32_t memory_size_address = 0x8000'0318u;
inline constexpr std::uint32_t patch_data_address = 0x8080'1000u;
inline constexpr std::uint32_t mod_code_address = 0x8100'0000u;

// Body of the Game Start Thread; frees `args` when it ends.
void game_start_thread_func(GameStartArgs* args);
// One attempt to start the chosen game: true when the thread is done (booted, or quit), false when the
// attempt failed and the thread should wait for the next start.
bool run_game_start_thread(std::uint8_t* rdram, vexil_context* ctx);
// Lays out guest memory for the boot of the game whose entry lies at `entrypoint_address`.
void init_game(std::uint8_t* rdram, vexil_context* ctx, std::uint64_t entrypoint_address);

} // namespace vexil
