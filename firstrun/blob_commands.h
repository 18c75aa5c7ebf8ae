// The one-shot code-image digest behind "--blob-hash" (with "--dump-blob"): what main
// runs once the ROM report has named the file's edition.
#pragma once

#include "gamedata/version_info.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace zanth::firstrun {

// edition: the edition the ROM report named, or null; report_text: the report's text,
// printed when it named none. dump_path: empty unless "--dump-blob" was given.
// Prints "<digest> <short id> <code class>" on out, or "[zanth] ..." on err, and
// returns the exit status: 0 on success, 3 on any failure.
int blob_hash_command(const VersionInfo* edition, const std::string& report_text,
                      const std::filesystem::path& rom_path, const std::filesystem::path& dump_path,
                      std::ostream& out, std::ostream& err);

} // namespace zanth::firstrun
