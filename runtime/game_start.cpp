#include "runtime/game_start.h"

#include "platform/crash_signals.h"
#include "platform/utf8.h"
#include "runtime/cartridge_image.h"
#include "runtime/error_handling.h"
#include "runtime/game_registry.h"
#include "runtime/game_status.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_threads.h"
#include "runtime/mod_load_message.h"
#include "runtime/mod_system.h"
#include "runtime/native_thread.h"
#include "runtime/overlays.h"
#include "runtime/runtime_init.h"
#include "runtime/save_writer.h"
#include "runtime/stored_roms.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexil {

namespace {

constexpr std::uint32_t boot_rom_start = 0x1000;
constexpr std::uint32_t boot_physical_address = 0x1000'1000u;
constexpr std::uint32_t boot_length = 0x10'0000;

// Places the enabled mods from guest 0x81000000 on; false (with the player told) when any failed.
bool load_mods(const GameEntry& entry, std::uint8_t* rdram, std::uint32_t& bytes_used) {
    bytes_used = 0;
    if (entry.mod_game_id.empty()) {
        return true;
    }
    std::vector<ModLoadFailure> errors;
    {
        const std::string mode = current_game_mode();
        std::lock_guard lock(mod_manager_mutex());
        errors = mod_system().load_mods(entry, mode, rdram, mod_code_address, bytes_used);
    }
    if (errors.empty()) {
        return true;
    }
    drovik::error_handling::message_box(mod_load_message(errors).c_str());
    return false;
}

} // namespace

void init_game(std::uint8_t* rdram, vexil_context* ctx, std::uint64_t entrypoint_address) {
    const auto entry_address = static_cast<std::uint32_t>(entrypoint_address);
    overlays::init_sections();
    overlays::load_sections(boot_rom_start, entry_address, boot_length);
    read_rom_into_memory(rdram, entrypoint_address, boot_physical_address, boot_length);
    overlays::write_patch_data(rdram, patch_data_address);
    ctx->f_odd = reinterpret_cast<std::uint32_t*>(&ctx->f0) + 1;
    ctx->fr_mode = 0;
    guest::write_u32(rdram, tv_type_address, 1);
    guest::write_u32(rdram, cartridge_base_address, 0xB000'0000u);
    guest::write_u32(rdram, reset_type_address, 0);
    guest::write_u32(rdram, memory_size_address, 0x80'0000u);
}

bool run_game_start_thread(std::uint8_t* rdram, vexil_context* ctx) {
    game_status.wait(GameStatus::None);
    if (game_status.load() != GameStatus::Running) {
        return true;
    }
    const std::string game_id = current_game_id();
    if (!load_stored_rom(game_id)) {
        drovik::error_handling::message_box("Error opening stored ROM! Please restart this program.");
        // Without a cartridge image there is nothing to boot: wait for the next start instead.
        game_status.store(GameStatus::None);
        return false;
    }
    const GameEntry* entry = find_game(game_id);
    init_game(rdram, ctx, static_cast<std::uint64_t>(entry->entrypoint_address));
    if (entry->on_init_callback != nullptr) {
        entry->on_init_callback(rdram, ctx);
    }
    std::uint32_t mod_bytes = 0;
    if (!load_mods(*entry, rdram, mod_bytes)) {
        game_status.store(GameStatus::None);
        return false;
    }
    mod_system().init_heap(rdram, mod_code_address + mod_bytes);
    init_saves(get_config_folder() / "saves", game_id, entry->save_type);
    try {
        entry->entrypoint(rdram, ctx);
    } catch (const drovik::thread_terminated&) {
    }
    return true;
}

void game_start_thread_func(GameStartArgs* args) {
    const std::unique_ptr<GameStartArgs> owned(args);
    zanth::platform::add_crash_stack_for_thread();
    drovik::threads::set_native_name("Game Start Thread");
    drovik::init(owned->rdram, owned->window);
    vexil_context ctx{};
    while (!run_game_start_thread(owned->rdram, &ctx)) {
    }
}

} // namespace vexil
