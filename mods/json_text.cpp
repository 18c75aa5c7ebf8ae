#include "mods/json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vexil::mods {

namespace {

constexpr bool allow_exceptions = false;
constexpr bool ignore_comments = false;

} // namespace

nlohmann::json parse_json_document(std::span<const std::uint8_t> bytes) {
    // The parser takes a NUL byte for the end of the input, so "{}\0junk" would pass; no JSON text
    // holds a raw NUL anywhere (inside a string it is a control character).
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(bytes.data(), bytes.data() + bytes.size(), nullptr, allow_exceptions,
                                 ignore_comments);
}

nlohmann::json parse_json_prefix(std::span<const std::uint8_t> bytes) {
    // The library's own tree builder, driven with `strict` off so that parsing stops after the first
    // value; with exceptions off it reports a syntax error through its result.
    nlohmann::json result;
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(result, allow_exceptions);
    constexpr bool strict = false;
    const bool parsed =
        nlohmann::json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder,
                                  nlohmann::json::input_format_t::json, strict, ignore_comments);
    if (!parsed || builder.is_errored()) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return result;
}

const nlohmann::json* find_member(const nlohmann::json& object, const std::string& key) {
    const auto member = object.find(key);
    return member != object.end() ? &*member : nullptr;
}

std::string dump_json_text(const nlohmann::json& value) {
    return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vexil::mods
