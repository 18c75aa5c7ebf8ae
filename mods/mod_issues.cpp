/*
 * Decides whether a known issue covers a mod version and words its reason for the player.
 */
#include "mods/mod_issues.h"

#include "mods/version_order.h"

namespace vexil::mods {

bool issue_applies(const ModIssue& issue, const Version& version) {
    if (issue.reason == 0) return false;
    const Version& last = issue.version;
    // A label on the all-ones version makes this test fail, leaving the ordinary comparison to
    // decide.
    if (last.major == every_version_number && last.minor == every_version_number &&
        last.patch == every_version_number && last.suffix.empty()) {
        return true;
    }
    // With a last version of 1.2.0, 1.1.9 and 1.2.0 are covered and 1.2.1 is not.
    return compare_versions(version, last) <= 0;
}

std::string mod_issue_reason_text(std::int32_t reason) {
    switch (reason) {
    case 1:
        return "This mod has already been integrated into the game";
    case 2:
        return "This version of the mod is known to cause issues. Please update it";
    case 3:
        return "This mod is known to cause issues. Please uninstall it";
    default:
        return "Reason is unknown";
    }
}

} // namespace vexil::mods
