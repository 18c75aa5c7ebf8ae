// The one-shot options that ask about ROMs and editions: --check-rom and --version.
#pragma once

#include "gamedata/editions.h"

#include <cstdio>
#include <string_view>

namespace zanth::firstrun {

// Prints the check-rom line and report for the file `path` (as the user gave it) on
// `out`, flushes it and returns the exit status: 0 for a dump this build runs, else 3.
int check_rom_command(std::string_view path, std::FILE* out, EditionTable table = editions());

// The runnable edition that --version names (by short id or game id). When there is
// none, prints the runnable list on `err` and returns null; `main` then ends with 2.
const VersionInfo* version_option(std::string_view text, std::FILE* err, EditionTable table = editions());

} // namespace zanth::firstrun
