/*
 * Names are compared whole and with letter case, so "sub/mod.json" gets the 256 MiB fallback.
 */
#include "mods/package_file_limit.h"

namespace vexil::mods {

std::uint64_t package_file_limit(std::string_view name) {
    constexpr std::uint64_t mib = 1024 * 1024;
    if (name == "mod.json") {
        return mib;
    }
    if (name == "thumb.dds" || name == "thumb.png") {
        return 16 * mib;
    }
    return 256 * mib;
}

} // namespace vexil::mods
