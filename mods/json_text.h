// JSON as the mod system reads and writes it: no comments, no exceptions, an indent of 4 with keys in
// byte order. A value that cannot be parsed comes back discarded (`is_discarded()`).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace vexil::mods {

// The bytes as exactly one JSON value, with nothing but white space after it.
nlohmann::json parse_json_document(std::span<const std::uint8_t> bytes);

// The first JSON value of the bytes; whatever follows it is not looked at.
nlohmann::json parse_json_prefix(std::span<const std::uint8_t> bytes);
// The same, telling in `error` why there is none ("parse error at line 2, column 9: syntax error while
// parsing value - invalid literal"): the parser's own words, without the bytes it last read.
nlohmann::json parse_json_prefix(std::span<const std::uint8_t> bytes, std::string& error);

// The member under `key`; null when there is none or the value is no object.
const nlohmann::json* find_member(const nlohmann::json& object, const std::string& key);

// Indented by 4, no line break after the last brace, UTF-8 written as it is; bytes that are not
// UTF-8 become U+FFFD rather than failing the write.
std::string dump_json_text(const nlohmann::json& value);

} // namespace vexil::mods
