// The game library's manifest (".stamp" beside it): what the library was built from and what
// it must look like, so that a later start can reuse it without running any tool.
//
//   abi=7 class=<code class> res=<resources digest> rom=<ROM digest>\n
//   lib=<library digest> size=<library size in bytes>\n
//
// Digests are XXH3-64 as 16 lower-case hex digits.
#pragma once

#include "gamedata/version_info.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanth::firstrun {

// 16 lower-case hexadecimal digits.
std::string hex64(uint64_t value);

// "zanth1_game_" + class + ".so".
std::string library_file_name(std::string_view code_class);
// The library path with ".stamp" appended.
std::filesystem::path stamp_path(const std::filesystem::path& library);

// The manifest's first line (with its "\n") for an edition built from `resources`. False
// with a reason for the player when the resources cannot be walked.
bool expected_inputs(const VersionInfo& edition, const std::filesystem::path& resources, std::string& line,
                     std::string& error);

// The manifest's second line (with its "\n") for the library as it is now. False when the
// library cannot be read.
bool library_line(const std::filesystem::path& library, std::string& line);

// Why the library at `library` may not be reused with the expected first line; empty when
// it matches its manifest.
std::string check_manifest(const std::filesystem::path& library, const std::string& expected_line1);

// Reason texts of check_manifest and of the reuse decision.
inline constexpr const char* reason_rebuild_asked = "a rebuild was asked for";
inline constexpr const char* reason_no_recipe = "this app has no recipe for code class ";
inline constexpr const char* reason_no_library = "no game library yet";
inline constexpr const char* reason_no_manifest = "no manifest next to the game library";
inline constexpr const char* reason_other_inputs =
    "the game library was built from other inputs (app update, other ROM or recipe)";
inline constexpr const char* reason_unreadable = "the game library cannot be read";
inline constexpr const char* reason_damaged =
    "the game library does not match its manifest (damaged or incomplete)";

} // namespace zanth::firstrun
