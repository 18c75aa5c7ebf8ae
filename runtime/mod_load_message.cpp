/*
 * Builds the text in the order of the failure list, looking up each listed mod's details to prefer
 * its display name over its id.
 */
#include "runtime/mod_load_message.h"

#include "runtime/game_status.h"
#include "platform/utf8.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace vexil {

std::string mod_load_message(const std::vector<ModLoadFailure>& errors) {
    std::string text = "Error loading mods:\n\n";
    const std::size_t listed = std::min(errors.size(), listed_mod_load_failures);
    for (std::size_t i = 0; i < listed; ++i) {
        const ModLoadFailure& error = errors[i];
        // Declared outside the locked block because the name is read after the mutex is released;
        // the optional holds its own copy of the details.
        std::optional<ModDetails> details;
        {
            std::lock_guard lock(mod_manager_mutex());
            details = mod_system().mod_details(error.mod_id);
        }
        // The name and the detail (a file's name, a symbol, a package's path) come from outside.
        text += zanth::platform::escaped_text(details ? details->display_name : error.mod_id);
        text += ": " + mod_system().load_error_text(error.error);
        if (!error.detail.empty()) {
            text += " (" + zanth::platform::escaped_text(error.detail) + ")";
        }
        text += "\n";
    }
    // With seven failures five are listed and this adds "and 2 more"; with exactly five it adds
    // nothing.
    if (errors.size() > listed) text += "and " + std::to_string(errors.size() - listed) + " more\n";
    return text;
}

} // namespace vexil
