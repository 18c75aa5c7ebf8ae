// The program's version as the host hands it to the runtime, and the runtime's copy of it.
#pragma once

#include <cstdint>
#include <string>

namespace vexil {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string suffix;

    // Parses "major.minor.patch" with an optional suffix that begins with "-" or "+"; each number is
    // at most 65535. On failure `out` keeps its values.
    static bool from_string(const std::string& text, Version& out);

    // "major.minor.patch" in decimal, followed directly by the suffix.
    std::string to_string() const;
};

// The version the runtime's start stored (the mod system checks mods' minimum versions against it).
// Before the start, major, minor and patch read 0xFFFFFFFF.
Version& get_project_version();

} // namespace vexil
