// The edition this process runs: activation of its code class (payload, game-address
// table, code ranges for crash reports, sections) and the accessors the host's game
// hooks read afterwards without locks.
#pragma once

#include "gamedata/game_symbols.h"
#include "gamedata/payload.h"
#include "gamedata/version_info.h"

#include <cstdint>

namespace zanth {

// Hands a code class's section table and overlay index to the runtime, which keeps
// them for loading sections and looking functions up.
using SectionRegistration = void (*)(SectionRecord* sections, uint64_t section_count,
                                     const uint32_t* overlay_index, uint64_t overlay_index_count);

// `main` connects the runtime's section table here before it activates an edition.
void set_section_registration(SectionRegistration registration);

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
