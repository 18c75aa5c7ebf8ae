/*
 * Turns recipe text into a TomlDocument in one forward pass, a line at a time. parse_toml cuts off
 * a line, hands it to a fresh LineParser and decides from the first character whether it is a
 * header, which appends a table, or a key with its value, which goes into the table appended last.
 * A parsing method that fails returns nullopt and leaves its reason in a string, to which
 * parse_toml adds the line number; the first failure ends the parse.
 */
#include "translator/tool/toml_reader.h"

#include <charconv>

#include <fmt/format.h>

namespace N64Vexil::recipe {

namespace {

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A cursor over one line. It views the caller's text without copying it, so it must not outlive
// that text. After a failure the cursor stays where it stopped, so the parser is of no further
// use.
class LineParser {
public:
    LineParser(std::string_view line, int number) : text_(line), number_(number) {}

    void skip_space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // '#' counts as a comment only here, between tokens; one inside a quoted string is taken by
    // string() as ordinary text.
    bool at_end_or_comment() {
        skip_space();
        return pos_ >= text_.size() || text_[pos_] == '#';
    }
    // Blanks are skipped even when the character does not match, so a failed attempt can be
    // followed by a try for another one.
    bool consume(char c) {
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A quoted key goes through string() and may hold any character or be empty. A bare key ends
    // at the first other character without an error: "a.b = 1" yields "a", and the caller then
    // fails because it finds '.' instead of '='.
    std::optional<std::string> key(std::string& error) {
        skip_space();
        if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) return string(error);
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_bare_key_char(text_[pos_])) ++pos_;
        if (pos_ == start) {
            error = "expected a name";
            return std::nullopt;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // Reads one value and leaves the cursor just after it; arrays recurse with a greater depth.
    // What follows a top-level value is for the caller to check.
    std::optional<TomlValue> value(std::string& error, int depth = 0) {
        skip_space();
        if (pos_ >= text_.size()) {
            error = "expected a value";
            return std::nullopt;
        }
        TomlValue result;
        result.line = number_;
        const char c = text_[pos_];
        if (c == '"' || c == '\'') {
            auto text = string(error);
            if (!text) return std::nullopt;
            result.value = std::move(*text);
            return result;
        }
        if (c == '[') {
            // Bounds the recursion. The outermost array has depth 0, so nine arrays may nest and
            // the tenth is refused.
            if (depth > 8) {
                error = "arrays nest too deeply";
                return std::nullopt;
            }
            ++pos_;
            TomlArray items;
            // An empty array has to be caught before the loop, which starts by demanding an item.
            if (consume(']')) {
                result.value = std::move(items);
                return result;
            }
            // "[1, 2,]" is accepted because ']' is tried again after each comma; "[1,,2]" fails
            // because value() finds an empty word at the second comma.
            while (true) {
                auto item = value(error, depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
                if (consume(']')) break;
                if (!consume(',')) {
                    error = "expected ',' or ']' in an array";
                    return std::nullopt;
                }
                if (consume(']')) break; // a trailing comma
            }
            result.value = std::move(items);
            return result;
        }
        // The scan takes '.' and '+' along so that an unsupported value is quoted whole in the
        // error: "1.5" is reported as '1.5', not as 1 with stray text behind it.
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               (is_bare_key_char(text_[pos_]) || text_[pos_] == '+' || text_[pos_] == '.'))
            ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        if (word == "true" || word == "false") {
            result.value = word == "true";
            return result;
        }
        auto number = integer(word);
        if (!number) {
            error = fmt::format("'{}' is not a string, integer, boolean or array", word);
            return std::nullopt;
        }
        result.value = *number;
        return result;
    }

private:
    // The cursor must be on the opening quote, which also decides the closing one. Backslash
    // escapes work only in double quotes; in single quotes a backslash is kept as it is.
    std::optional<std::string> string(std::string& error) {
        const char quote = text_[pos_++];
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != quote) {
            char c = text_[pos_++];
            if (quote == '"' && c == '\\') {
                // A backslash at the end of the line leaves the loop, and the check below reports
                // the string as unterminated.
                if (pos_ >= text_.size()) break;
                switch (text_[pos_++]) {
                case '\\':
                    c = '\\';
                    break;
                case '"':
                    c = '"';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                default:
                    error = "unknown escape in a string (\\\\, \\\", \\n and \\t are known)";
                    return std::nullopt;
                }
            }
            out.push_back(c);
        }
        if (pos_ >= text_.size()) {
            error = "unterminated string";
            return std::nullopt;
        }
        ++pos_;
        return out;
    }

    // Strips the sign, then the base prefix, then the underscores, and requires what is left to be
    // digits to the last character. "-0x1_0" becomes -16.
    static std::optional<int64_t> integer(std::string_view word) {
        bool negative = false;
        if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
            negative = word[0] == '-';
            word.remove_prefix(1);
        }
        int base = 10;
        // The length test leaves a lone "0x" in base 10, where the 'x' makes it fail.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            base = 16;
            word.remove_prefix(2);
        }
        std::string digits;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '_') {
                // Underscores only between digits.
                if (i == 0 || i + 1 == word.size() || word[i + 1] == '_') return std::nullopt;
                continue;
            }
            digits.push_back(word[i]);
        }
        if (digits.empty()) return std::nullopt;
        uint64_t magnitude = 0;
        // Parsing as unsigned also refuses a second sign, as in "--5", and a number above 64 bits
        // sets the status.
        auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        if (status != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        // The negative range reaches one further: 9223372036854775808 is accepted only with a
        // minus sign.
        if (magnitude > (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) return std::nullopt;
        // The subtraction is done unsigned, where it wraps; negating a signed 2^63 would overflow.
        return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }

    std::string_view text_;
    int number_;
    std::size_t pos_ = 0;
};

} // namespace

// The pointer leads into entries, so adding an entry may invalidate it.
const TomlValue* TomlTable::find(std::string_view key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// The empty name finds the root table. Elements of an array are passed over even when their name
// matches.
const TomlTable* TomlDocument::table(std::string_view name) const {
    for (const TomlTable& t : tables)
        if (!t.element && t.name == name) return &t;
    return nullptr;
}

// The pointers lead into the document's own tables and must not outlive them; an unknown name
// gives an empty list.
std::vector<const TomlTable*> TomlDocument::elements(std::string_view name) const {
    std::vector<const TomlTable*> found;
    for (const TomlTable& t : tables)
        if (t.element && t.name == name) found.push_back(&t);
    return found;
}

std::optional<TomlDocument> parse_toml(std::string_view text, std::string& error) {
    TomlDocument document;
    // The root table exists before any line is read, so tables.back() is valid for keys that come
    // before a header.
    document.tables.emplace_back();
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        auto fail = [&](std::string_view reason) {
            error = fmt::format("line {}: {}", number, reason);
            return std::nullopt;
        };
        LineParser parser(line, number);
        if (parser.at_end_or_comment()) continue;
        std::string reason;
        if (parser.consume('[')) {
            const bool element = parser.consume('[');
            auto name = parser.key(reason);
            if (!name) return fail(reason);
            if (!parser.consume(']') || (element && !parser.consume(']')))
                return fail("a table header ends with ']' (']]' for an array element)");
            if (!parser.at_end_or_comment()) return fail("text after a table header");
            // Tables and arrays share one set of names: [[a]] may repeat, but a second [a], or [a]
            // together with [[a]] in either order, is an error.
            if (!element && document.table(*name) != nullptr)
                return fail(fmt::format("table [{}] appears twice", *name));
            if (element && document.table(*name) != nullptr)
                return fail(fmt::format("[{}] is a table and cannot also be an array", *name));
            if (!element && !document.elements(*name).empty())
                return fail(fmt::format("[[{}]] is an array and cannot also be a table", *name));
            document.tables.push_back(TomlTable{std::move(*name), element, number, {}});
            continue;
        }
        auto key = parser.key(reason);
        if (!key) return fail(reason);
        if (!parser.consume('=')) return fail("expected '=' after the key");
        auto value = parser.value(reason);
        if (!value) return fail(reason);
        if (!parser.at_end_or_comment()) return fail("text after the value");
        TomlTable& table = document.tables.back();
        // Keys need to be unique only within their own table, so each [[a]] element can repeat the
        // keys of the one before.
        if (table.find(*key) != nullptr) return fail(fmt::format("key '{}' appears twice", *key));
        table.entries.emplace_back(std::move(*key), std::move(*value));
    }
    return document;
}

} // namespace N64Vexil::recipe
