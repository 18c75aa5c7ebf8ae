/*
 * Splits a dependency text at its first colon into a mod id and an optional version, and accepts
 * it only if both parts parse.
 */
#include "mods/dependency.h"

#include <string_view>
#include <utility>

namespace vexil::mods {

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "my_mod2" passes; "2mod" and an empty id do not.
bool is_dependency_id(std::string_view id) {
    if (id.empty() || !is_letter(id.front())) {
        return false;
    }
    for (char c : id.substr(1)) {
        if (!is_letter(c) && !is_digit(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool parse_dependency(const std::string& text, Dependency& out) {
    const std::size_t colon = text.find(':');
    std::string id = text.substr(0, colon);
    // "*" and "." are accepted besides ordinary ids.
    if (!is_dependency_id(id) && id != "*" && id != ".") {
        return false;
    }
    Version version;
    if (colon != std::string::npos && !Version::from_string(text.substr(colon + 1), version)) {
        return false;
    }
    // Written only after both checks, so a refused text leaves `out` unchanged.
    out.mod_id = std::move(id);
    out.version = std::move(version);
    return true;
}

} // namespace vexil::mods
