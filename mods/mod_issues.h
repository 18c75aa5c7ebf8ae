// Known problems of mods, by mod id: a mod folded into the game, or versions of it (or all of them)
// that misbehave. A mod under a known issue can be neither enabled nor disabled.
#pragma once

#include "runtime/version.h"

#include <cstdint>
#include <string>

namespace vexil::mods {

// The version of an issue that covers every version of the mod: -1.-1.-1 with no label.
inline constexpr std::uint32_t every_version_number = 0xFFFF'FFFFu;

struct ModIssue {
    // 0 no issue, 1 folded into the game, 2 this version misbehaves, 3 every version misbehaves.
    std::int32_t reason = 0;
    // The last affected version, or every version.
    Version version{every_version_number, every_version_number, every_version_number, {}};
};

// Whether the issue covers `version`: the issue's own version or a lower one (labels aside), any
// version for an issue of every version, none for reason 0.
bool issue_applies(const ModIssue& issue, const Version& version);

// The player's text for a reason; "Reason is unknown" for any value but 1, 2 and 3.
std::string mod_issue_reason_text(std::int32_t reason);

} // namespace vexil::mods
