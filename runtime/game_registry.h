// The games registry: one game-entry record per edition the host can run, registered
// before the runtime starts and keyed by game id.
#pragma once

#include "runtime/save_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct vexil_context;

namespace vexil {

using GameCallback = void (*)(uint8_t* rdram, vexil_context* ctx);
using DecompressionRoutine = void (*)(std::vector<uint8_t>& out, std::span<const uint8_t> rom);

struct GameEntry {
    uint64_t rom_hash = 0;     // XXH3-64 (seed 0) of the big-endian ROM
    std::string internal_name; // header name from byte 0x20, compared over its own length
    std::string display_name;  // must not be empty
    std::string game_id;       // registry key; names the stored ROM copy and the save file
    std::string mod_game_id;   // target id for mods; empty: the game loads no mods
    SaveType save_type = SaveType::None;
    DecompressionRoutine decompression_routine = nullptr;
    bool has_compressed_code = false;
    int64_t entrypoint_address = 0; // sign-extended 32-bit guest address of the boot entry
    GameCallback entrypoint = nullptr;
    GameCallback thread_create_callback = nullptr;
    GameCallback on_init_callback = nullptr;
};

// Registers one game; an entry already registered under the same id is kept. Always
// true when it returns: a missing display name ends the process with status 1.
bool register_game(const GameEntry& entry);

// The registered game with this id, or null. Valid for the rest of the process.
const GameEntry* find_game(const std::string& game_id);

// Every registered game, in the registry's own order.
std::vector<const GameEntry*> registered_games();

} // namespace vexil
