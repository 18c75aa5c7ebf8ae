#include "firstrun/game_entries.h"

#include "firstrun/code_blob.h"

#include <xxhash.h>

namespace zanth {

namespace {

// The table the registered entries came from: the unpacking routine finds the ROM's edition in it.
EditionTable entry_table;

// The ROM's code as the game's sections place it: the code blob of the edition whose digest the ROM
// has; nothing for a ROM of no known edition (mods then cannot hook the game's functions).
void unpack_code(std::vector<uint8_t>& out, std::span<const uint8_t> rom) {
    out.clear();
    const uint64_t digest = XXH3_64bits(rom.data(), rom.size());
    for (const VersionInfo& row : entry_table) {
        if (row.rom_xxh3 != digest) continue;
        std::string error;
        if (!firstrun::extract_code_blob(row, rom.data(), rom.data() + rom.size(), out, error)) out.clear();
        return;
    }
}

} // namespace

std::vector<vexil::GameEntry> runnable_game_entries(vexil::GameCallback boot_entry,
                                                    vexil::GameCallback on_init, EditionTable table) {
    entry_table = table;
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
        // The main image is packed in chunks; mods that hook its functions read it unpacked.
        entry.has_compressed_code = true;
        entry.decompression_routine = &unpack_code;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace zanth
