// A reader for the small TOML subset the translator's recipes use: comments, [table] and [[array]]
// headers with bare names, and key = value lines whose values are strings, integers, booleans or
// one-line arrays of those. Anything outside the subset is an error with its line number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace N64Vexil::recipe {

struct TomlValue;
using TomlArray = std::vector<TomlValue>;

struct TomlValue {
    std::variant<std::string, int64_t, bool, TomlArray> value;
    int line = 0;

    const std::string* string() const { return std::get_if<std::string>(&value); }
    const int64_t* integer() const { return std::get_if<int64_t>(&value); }
    const bool* boolean() const { return std::get_if<bool>(&value); }
    const TomlArray* array() const { return std::get_if<TomlArray>(&value); }
};

struct TomlTable {
    std::string name;     // empty for the keys before the first header
    bool element = false; // one element of an [[array]]
    int line = 0;
    std::vector<std::pair<std::string, TomlValue>> entries; // in file order

    const TomlValue* find(std::string_view key) const;
};

struct TomlDocument {
    std::vector<TomlTable> tables; // the root table first, then every header in file order

    // The [name] table, or null.
    const TomlTable* table(std::string_view name) const;
    // The elements of [[name]] in file order.
    std::vector<const TomlTable*> elements(std::string_view name) const;
};

// Parses `text`; on failure nothing, with "line N: reason" in `error`.
std::optional<TomlDocument> parse_toml(std::string_view text, std::string& error);

} // namespace N64Vexil::recipe
