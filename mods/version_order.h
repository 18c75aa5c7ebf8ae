// How versions rank: by major, then minor, then patch; the label never takes part.
#pragma once

#include "runtime/version.h"

#include <compare>
#include <tuple>

namespace vexil::mods {

inline std::strong_ordering compare_versions(const Version& a, const Version& b) {
    return std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
}

} // namespace vexil::mods
