// The mod system's JSON files read from disk: the first value of the file, or why there is none.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <string>

namespace vexil::mods {

// The first JSON value of the regular file at `path` (parse_json_prefix, json_text.h). Discarded when
// there is none; `problem` then says why when the file is there ("not a regular file", "larger than
// 16 MiB", the system's words, the parser's words) and is empty when it is missing. `max_size` is a
// whole number of MiB.
nlohmann::json read_json_file(const std::filesystem::path& path, std::size_t max_size, std::string& problem);

} // namespace vexil::mods
