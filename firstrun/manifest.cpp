/*
 * Decides whether a built library can be reused, by a two-line stamp file kept beside it. The
 * first line names the inputs (interface version, code class, resources and ROM digests), the
 * second the library's own digest and size. `check_manifest` compares both as exact text, so a
 * change to either line's format makes existing stamps fail.
 */
#include "firstrun/manifest.h"

#include "firstrun/engine_interface.h"
#include "firstrun/file_digest.h"
#include "firstrun/resources_digest.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

// The game library's extension on this platform.
constexpr const char* library_extension = "so";

// The whole file as text; empty when it cannot be opened.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string hex64(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

std::string library_file_name(std::string_view code_class) {
    return "zanth1_game_" + std::string(code_class) + "." + library_extension;
}

fs::path stamp_path(const fs::path& library) {
    fs::path stamp = library;
    // Appended, not substituted for the extension: "x.so" gives "x.so.stamp".
    stamp += ".stamp";
    return stamp;
}

bool expected_inputs(const VersionInfo& edition, const fs::path& resources, std::string& line,
                     std::string& error) {
    uint64_t resources_xxh3 = 0;
    if (!resources_digest(resources, resources_xxh3, error)) return false;
    line = "abi=" + std::to_string(engine_interface_version) + " class=" + std::string(edition.code_class) +
           " res=" + hex64(resources_xxh3) + " rom=" + hex64(edition.rom_xxh3) + "\n";
    return true;
}

bool library_line(const fs::path& library, std::string& line) {
    FileDigest digest;
    if (!digest_file(library, digest)) return false;
    line = "lib=" + hex64(digest.xxh3) + " size=" + std::to_string(digest.size) + "\n";
    return true;
}

std::string check_manifest(const fs::path& library, const std::string& expected_line1) {
    std::error_code ec;
    (void)fs::status(library, ec);
    if (ec) return reason_no_library;
    std::string manifest = read_text(stamp_path(library));
    // A stamp that cannot be opened and an empty one end here alike.
    if (manifest.empty()) return reason_no_manifest;
    // Tested before the library is hashed, so other inputs are found without reading the whole
    // library. A stamp shorter than the line also differs.
    if (manifest.compare(0, expected_line1.size(), expected_line1) != 0) return reason_other_inputs;
    std::string line2;
    if (!library_line(library, line2)) return reason_unreadable;
    // The sizes must add up exactly, so even one extra byte after the second line counts as
    // damage.
    if (manifest.size() != expected_line1.size() + line2.size() ||
        manifest.compare(expected_line1.size(), std::string::npos, line2) != 0) {
        return reason_damaged;
    }
    // An empty reason means the library is current.
    return {};
}

} // namespace zanth::firstrun
