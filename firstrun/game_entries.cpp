#include "firstrun/game_entries.h"

namespace zanth {

std::vector<vexil::GameEntry> runnable_game_entries(vexil::GameCallback boot_entry,
                                                    vexil::GameCallback on_init, EditionTable table) {
    std::vector<vexil::GameEntry> entries;
    for (const VersionInfo& row : table) {
        if (!version_runnable(row)) continue;
        vexil::GameEntry entry;
        entry.rom_hash = row.rom_xxh3;
        entry.internal_name = row.header_name;
        entry.display_name = row.title;
        entry.game_id = row.game_id;
        entry.mod_game_id = row.mod_game_id;
        entry.entrypoint_address = int64_t(int32_t(row.boot_entry));
        entry.entrypoint = boot_entry;
        entry.on_init_callback = on_init;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace zanth
