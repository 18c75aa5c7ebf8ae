// The options a mod declares in the "config_schema" of its "mod.json": one record per option, with
// the data of its kind (choices, number range, text or switch) and its default.
#pragma once

#include "mods/config_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vexil::config {

// A value outside the four is an option without a kind: it has no default and is never stored.
enum class ConfigOptionType : std::int32_t {
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

struct ConfigOptionEnumEntry {
    std::uint32_t value = 0; // the entry's position, counted from 0
    std::string key;         // the choice as stored; matched without regard to ASCII case
    std::string name;        // the choice as shown
};

struct ConfigOptionEnum {
    std::vector<ConfigOptionEnumEntry> options;
    std::uint32_t default_value = 0;
};

struct ConfigOptionNumber {
    double min = 0;
    double max = 0;
    double step = 0;
    std::int32_t precision = 0; // 0 stores the value as an integer
    bool percent = false;
    double default_value = 0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOptionBool {
    bool default_value = false;
};

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    bool hidden = false; // hidden whatever its conditions say
    ConfigOptionType type{};
    std::variant<std::monostate, ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString, ConfigOptionBool>
        data;
};

// The option's data when it is of the kind `Kind` (both `type` and `data` agree), else null.
template <typename Kind> const Kind* option_kind(const ConfigOption& option) {
    constexpr ConfigOptionType type = std::is_same_v<Kind, ConfigOptionEnum>     ? ConfigOptionType::Enum
                                      : std::is_same_v<Kind, ConfigOptionNumber> ? ConfigOptionType::Number
                                      : std::is_same_v<Kind, ConfigOptionString> ? ConfigOptionType::String
                                                                                 : ConfigOptionType::Bool;
    return option.type == type ? std::get_if<Kind>(&option.data) : nullptr;
}

// The default in the tag of the option's kind; none for an option without a kind.
ConfigValue option_default_value(const ConfigOption& option);

// The first choice whose key equals `key` with ASCII letters folded to upper case, or null.
const ConfigOptionEnumEntry* find_enum_entry(const ConfigOptionEnum& option, std::string_view key);

} // namespace vexil::config
