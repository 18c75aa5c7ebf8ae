// One digest over everything installed that goes into the game library: the recipes of every
// code class ("classes"), the sources compiled into the library ("sdk") and the translator
// programs ("tools"). The compiler is not part of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zanth::firstrun {

// XXH3-64 of the text made of one line "relative/path:<hex64 of the file>\n" per regular
// file, in path order; dot files and symbolic links are left out, missing folders count as
// empty and unreadable files as empty files. False with a reason when the walk fails.
bool resources_digest(const std::filesystem::path& resources, uint64_t& digest, std::string& error);

} // namespace zanth::firstrun
