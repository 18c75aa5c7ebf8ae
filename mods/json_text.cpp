#include "mods/json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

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
    std::string ignored;
    return parse_json_prefix(bytes, ignored);
}

namespace {

// The library's own tree builder, keeping the parse error's message, which it otherwise drops when
// exceptions are off.
class MessageKeepingBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    // Hides the base's: sax_parse calls the builder it is given by its own type.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& exception) {
        message = exception.what();
        return json_sax_dom_parser::parse_error(position, last_token, exception);
    }

    std::string message;
};

// "[json.exception.parse_error.101] parse error at ...; last read: '...'" without its tag and without
// the bytes, which may be anything the file held.
std::string parse_error_words(std::string message) {
    if (message.starts_with("[json.exception.")) {
        const std::size_t tag_end = message.find("] ");
        if (tag_end != std::string::npos) message.erase(0, tag_end + 2);
    }
    const std::size_t last_read = message.find("; last read: ");
    if (last_read != std::string::npos) message.erase(last_read);
    return message;
}

} // namespace

nlohmann::json parse_json_prefix(std::span<const std::uint8_t> bytes, std::string& error) {
    // Driven with `strict` off so that parsing stops after the first value; with exceptions off the
    // builder reports a syntax error through its result.
    nlohmann::json result;
    MessageKeepingBuilder builder(result, allow_exceptions);
    constexpr bool strict = false;
    const bool parsed =
        nlohmann::json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder,
                                  nlohmann::json::input_format_t::json, strict, ignore_comments);
    if (!parsed || builder.is_errored()) {
        error = builder.message.empty() ? "not JSON" : parse_error_words(std::move(builder.message));
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    error.clear();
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
