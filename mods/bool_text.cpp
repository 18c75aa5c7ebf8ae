/*
 * Compares the whole setting with three accepted words.
 */
#include "mods/bool_text.h"

#include "mods/ascii_case.h"

namespace vexil::config {

bool parse_bool_text(std::string_view text) {
    for (std::string_view yes : {"TRUE", "ON", "YES"}) {
        if (mods::equal_ignoring_ascii_case(text, yes)) {
            return true;
        }
    }
    // Empty text ends here, as does "on " with its trailing space.
    return false;
}

} // namespace vexil::config
