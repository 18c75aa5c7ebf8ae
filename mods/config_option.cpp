/*
 * Finds an option's default by trying each kind in turn, and an enum choice by a scan that stops
 * at the first match.
 */
#include "mods/config_option.h"

#include "mods/ascii_case.h"

namespace vexil::config {

ConfigValue option_default_value(const ConfigOption& option) {
    if (const auto* choices = option_kind<ConfigOptionEnum>(option)) {
        // A position, not a key: 1 stands for the second choice.
        return choices->default_value;
    }
    if (const auto* number = option_kind<ConfigOptionNumber>(option)) {
        return number->default_value;
    }
    if (const auto* text = option_kind<ConfigOptionString>(option)) {
        return text->default_value;
    }
    if (const auto* flag = option_kind<ConfigOptionBool>(option)) {
        return flag->default_value;
    }
    // Also reached when the type and the data disagree.
    return {};
}

const ConfigOptionEnumEntry* find_enum_entry(const ConfigOptionEnum& option, std::string_view key) {
    for (const ConfigOptionEnumEntry& entry : option.options) {
        if (mods::equal_ignoring_ascii_case(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace vexil::config
