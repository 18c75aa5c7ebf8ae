// One value of a mod's configuration option. The alternative's index is the value's tag, which mods
// see through the configuration exports: 0 none, 1 an Enum option's choice (the entry's position),
// 2 a Number, 3 a String, 4 a Bool. Two values are equal when tag and content are (a NaN equals
// nothing).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace vexil::config {

using ConfigValue = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

// The tags are part of the mod interface: they never move.
static_assert(std::is_same_v<std::variant_alternative_t<1, ConfigValue>, std::uint32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<2, ConfigValue>, double>);
static_assert(std::is_same_v<std::variant_alternative_t<3, ConfigValue>, std::string>);
static_assert(std::is_same_v<std::variant_alternative_t<4, ConfigValue>, bool>);

} // namespace vexil::config
