// The edition this process runs: activation of its code class (payload, game-address
// table, code ranges for crash reports, sections) and the accessors the host's game
// hooks read afterwards without locks.
#pragma once

#include "firstrun/game_symbols.h"
#include "firstrun/payload.h"
#include "firstrun/version_info.h"

#include <cstdint>

namespace zanth {

// Where the first activation hands the code class's functions and sections. The crash
// handler and the runtime's section table live above and beside this layer, so `main`
// connects them here before it activates; a hook left null is skipped.
struct ActivationHooks {
    void (*add_code_range)(uint64_t host_address, uint32_t guest_address) = nullptr;
    void (*sort_code_ranges)() = nullptr;
    void (*register_sections)(SectionRecord* sections, uint64_t section_count, const uint32_t* overlay_index,
                              uint64_t overlay_index_count) = nullptr;
};

void set_activation_hooks(const ActivationHooks& hooks);

// Activates `version`'s code class. Ends the process with status 2 (after one line on
// standard error) when its class has no payload or no game-address table, or when
// another class is already active; a second edition of the active class only becomes
// the active edition.
void activate(const VersionInfo& version);

// The active edition, null before activation (two names for one pointer).
const VersionInfo* active_version();
const VersionInfo* current_version();

// The active class's game-address table, null before the first activation.
const GameSymbols* game_symbols();

// The --tv override when one was given, else the active edition's TV type.
uint32_t tv_type();

} // namespace zanth
