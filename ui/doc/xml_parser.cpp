/*
 * Parses a text into a tree of element and text nodes by recursive descent in a single forward
 * pass, after a separate scan has checked the size and every character. One cursor carries the
 * byte offset together with line and column. read_element reads a start tag and hands over to
 * read_content, which collects text and calls read_element again for each child, so the call depth
 * follows the nesting of the document. The first failure fills the caller's XmlError and unwinds
 * through false or null returns.
 */
#include "ui/doc/xml_parser.h"

#include "ui/doc/ascii_text.h"

#include <cstdint>
#include <cstdio>

namespace zanth::doc {

// Scans in document order. The result points into this node, so it holds until the attributes
// change or the node is destroyed.
const std::string* XmlNode::attribute(std::string_view attribute_name) const {
    for (const XmlAttribute& a : attributes)
        if (a.name == attribute_name) return &a.value;
    return nullptr;
}

namespace {

// Leaves out NUL and most other control characters, the surrogates, U+FFFE and U+FFFF.
bool is_xml_char(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Names are limited to ASCII; read_name reports other characters with a message of their own.
bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point that passed is_xml_char. For example, U+20AC takes the three-byte branch
// and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; 0 length for an invalid one.
size_t decode_utf8(std::string_view s, size_t i, uint32_t& c) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t length = 0;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Besides overlong forms, this refuses values past the Unicode range and encoded surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// Holds the cursor for one parse. The bool and pointer methods that can fail fill error_ before
// returning false or null, and callers return at once, so the message from the innermost failure
// survives. The text, limits and error belong to the caller and must outlive the reader.
class Reader {
public:
    Reader(std::string_view text, const XmlLimits& limits, XmlError& error)
        : s_(text), limits_(limits), error_(error) {}

    std::unique_ptr<XmlNode> run() {
        // The size is checked first so that an oversized text is not scanned at all.
        if (s_.size() > limits_.max_bytes)
            return fail_null("the document is larger than " + std::to_string(limits_.max_bytes) + " bytes");
        // Later steps rely on this scan: they copy bytes without decoding them, and they can take
        // a '\0' from peek as the end, since NUL is refused here.
        if (!check_characters()) return nullptr;
        if (starts_with("\xEF\xBB\xBF")) advance(3);
        // Whitespace must follow, so "<?xml-stylesheet" does not count as a declaration and is
        // refused by read_misc.
        if (starts_with("<?xml") && pos_ + 5 < s_.size() && is_space(s_[pos_ + 5])) {
            if (!read_declaration()) return nullptr;
        }
        if (!read_misc()) return nullptr;
        if (at_end() || peek() != '<')
            return fail_null(at_end() ? "the document has no root element" : "text before the root element");
        auto root = read_element(1);
        if (!root) return nullptr;
        if (!read_misc()) return nullptr;
        // read_misc stops at the first thing that is neither whitespace nor a comment, so anything
        // left here is a second root or stray text.
        if (!at_end()) return fail_null("content after the root element");
        return root;
    }

private:
    bool at_end() const { return pos_ >= s_.size(); }
    // Gives '\0' past the end, which lets callers test for an expected character without checking
    // at_end first.
    char peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
    // substr throws when its offset is past the end; advance keeps pos_ at or below the size, so
    // this call stays valid at the end too.
    bool starts_with(std::string_view prefix) const { return s_.substr(pos_, prefix.size()) == prefix; }

    // Moves by bytes but counts columns in characters: UTF-8 continuation bytes (10xxxxxx) add
    // nothing, so a two-byte character adds one column. It stops at the end of the text.
    void advance(size_t n) {
        for (size_t k = 0; k < n && pos_ < s_.size(); ++k, ++pos_) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) {
                ++column_;
            }
        }
    }

    bool fail(const std::string& message) { return fail_at(line_, column_, message); }
    // Returns false so that a caller can report and leave in one statement. Used directly when the
    // error belongs to an earlier position than the cursor, such as the start of an unclosed
    // comment.
    bool fail_at(int line, int column, const std::string& message) {
        error_.line = line;
        error_.column = column;
        error_.message = message;
        return false;
    }
    std::unique_ptr<XmlNode> fail_null(const std::string& message) {
        fail(message);
        return nullptr;
    }

    // Every character must be valid UTF-8 and allowed in XML.
    bool check_characters() {
        // Separate counters, because this scan runs ahead of the parse and must leave the cursor
        // at the start.
        int line = 1, column = 1;
        for (size_t i = 0; i < s_.size();) {
            uint32_t c = 0;
            size_t length = decode_utf8(s_, i, c);
            if (length == 0) return fail_at(line, column, "the text is not valid UTF-8");
            if (!is_xml_char(c)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", c);
                return fail_at(line, column, std::string("character ") + code + " is not allowed in XML");
            }
            if (c == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
            i += length;
        }
        return true;
    }

    // Tells whether anything was skipped, which the tag and declaration loops use to demand
    // whitespace between items.
    bool skip_space() {
        size_t start = pos_;
        while (!at_end() && is_space(peek())) advance(1);
        return pos_ > start;
    }

    bool read_name(std::string& name) {
        if (at_end() || !is_name_start(peek())) {
            // A byte with the high bit set belongs to a non-ASCII character, which XML itself may
            // allow in a name, so the message says unsupported.
            if (!at_end() && (static_cast<uint8_t>(peek()) & 0x80))
                return fail("unsupported character in a name");
            return fail("expected a name");
        }
        size_t start = pos_;
        while (!at_end() && is_name_char(peek())) advance(1);
        // Without this check a name would end silently before a non-ASCII letter and the caller
        // would report something misleading.
        if (!at_end() && (static_cast<uint8_t>(peek()) & 0x80))
            return fail("unsupported character in a name");
        name.assign(s_.substr(start, pos_ - start));
        return true;
    }

    // One entity or character reference after '&', appended decoded.
    bool read_reference(std::string& out) {
        // Errors point at the '&', which the cursor is about to leave.
        int line = line_, column = column_;
        advance(1);
        size_t end = s_.find(';', pos_);
        // The distance limit keeps a stray '&' from pairing with a ';' much further on. A body
        // such as "#x10FFFF" has 8 characters, well within 12.
        if (end == std::string_view::npos || end - pos_ > 12)
            return fail_at(line, column, "'&' must start an entity such as &amp;");
        std::string_view name = s_.substr(pos_, end - pos_);
        uint32_t c = 0;
        if (!name.empty() && name[0] == '#') {
            bool hex = name.size() > 1 && name[1] == 'x';
            std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return fail_at(line, column, "empty character reference");
            for (char d : digits) {
                int v = (d >= '0' && d <= '9')          ? d - '0'
                        : hex && (d >= 'a' && d <= 'f') ? d - 'a' + 10
                        : hex && (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                        : -1;
                if (v < 0) return fail_at(line, column, "bad character reference");
                // "&#x41;" runs through 4 and then 4 * 16 + 1 = 65, the letter A.
                c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
                // Checked after each digit, so the value stays far below the 32-bit limit and
                // cannot wrap round.
                if (c > 0x10FFFF) return fail_at(line, column, "character reference out of range");
            }
            // check_characters saw just the harmless digits of a reference such as "&#0;", so the
            // decoded character needs its own test.
            if (!is_xml_char(c))
                return fail_at(line, column, "character reference to a character XML forbids");
        } else if (name == "lt") {
            c = '<';
        } else if (name == "gt") {
            c = '>';
        } else if (name == "amp") {
            c = '&';
        } else if (name == "quot") {
            c = '"';
        } else if (name == "apos") {
            c = '\'';
        } else {
            return fail_at(line, column, "unknown entity '&" + std::string(name) + ";'");
        }
        // The decoded character goes straight to the output and is not scanned again, so "&lt;"
        // yields a plain '<' that cannot open a tag.
        append_utf8(out, c);
        // The '&' is already behind the cursor; this passes the name and its ';'.
        advance(name.size() + 1);
        return true;
    }

    // Starts at the opening quote and appends to `value` until the same quote returns, so the
    // other kind of quote may appear inside. `what` names the item in messages.
    bool read_quoted(std::string& value, std::string_view what) {
        char quote = peek();
        if (quote != '"' && quote != '\'') return fail(std::string(what) + " must be in quotes");
        int line = line_, column = column_;
        advance(1);
        while (true) {
            if (at_end()) return fail_at(line, column, std::string(what) + " is not closed");
            char c = peek();
            if (c == quote) break;
            if (c == '<') return fail("'<' is not allowed in an attribute value");
            if (c == '&') {
                if (!read_reference(value)) return false;
                continue;
            }
            // Literal tabs and line breaks become spaces, as XML prescribes for attributes. Those
            // written as references, such as "&#10;", took the branch above and are kept.
            value += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
            advance(1);
        }
        advance(1);
        return true;
    }

    bool read_declaration() {
        // Steps over "<?xml", which run has already matched.
        advance(5);
        bool has_version = false;
        while (true) {
            // Noted before the test for "?>", so whitespace is required before an item but not
            // before the end.
            bool space = skip_space();
            if (starts_with("?>")) {
                advance(2);
                break;
            }
            if (at_end()) return fail("the XML declaration is not closed");
            if (!space) return fail("expected whitespace in the XML declaration");
            int line = line_, column = column_;
            std::string name;
            if (!read_name(name)) return false;
            skip_space();
            if (peek() != '=') return fail("expected '=' in the XML declaration");
            advance(1);
            skip_space();
            std::string value;
            if (!read_quoted(value, "a declaration value")) return false;
            if (name == "version") {
                // Any version that starts with "1." and has at least one more character passes, so
                // "1.0" and "1.1" are both read. A second version item is refused here too.
                if (has_version || value.size() < 3 || value.compare(0, 2, "1.") != 0)
                    return fail_at(line, column, "unsupported XML version '" + value + "'");
                has_version = true;
            } else if (name == "encoding" || name == "standalone") {
                if (!has_version)
                    return fail_at(line, column, "the XML declaration must name the version first");
                std::string lower;
                // Encoding names ignore case, so "UTF-8" and "utf-8" both pass. Adding 32 turns an
                // ASCII capital into its small letter.
                for (char c : value) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                if (name == "encoding" && lower != "utf-8")
                    return fail_at(line, column, "only UTF-8 documents are read, not '" + value + "'");
                if (name == "standalone" && value != "yes" && value != "no")
                    return fail_at(line, column, "standalone must be yes or no");
            } else {
                return fail_at(line, column, "unknown item '" + name + "' in the XML declaration");
            }
        }
        if (!has_version) return fail("the XML declaration lacks a version");
        return true;
    }

    bool read_comment() {
        // An unclosed comment is reported where it opened, since the cursor will be at the end of
        // the text by then.
        int line = line_, column = column_;
        advance(4);
        while (true) {
            if (at_end()) return fail_at(line, column, "the comment is not closed");
            if (starts_with("--")) {
                // XML forbids "--" within a comment, so a comment ending in "--->" is refused as
                // well: the character after the first two dashes is a dash.
                if (peek(2) != '>') return fail("'--' is not allowed inside a comment");
                advance(3);
                return true;
            }
            advance(1);
        }
    }

    // Whitespace, comments; refuses processing instructions and document types.
    bool read_misc() {
        // Succeeds at the first thing it does not handle, including the end of the text, and
        // leaves the caller to judge it.
        while (true) {
            skip_space();
            if (starts_with("<!--")) {
                if (!read_comment()) return false;
            } else if (starts_with("<?")) {
                return starts_with("<?xml") ? fail("the XML declaration is allowed only at the start")
                                            : fail("processing instructions are not supported");
            } else if (starts_with("<!")) {
                return fail("document types and declarations are not supported");
            } else {
                return true;
            }
        }
    }

    // Turns the collected run into a text node placed where the run began, and leaves `text` empty
    // for the next run. Runs of whitespace alone also become nodes.
    void flush_text(XmlNode& parent, std::string& text, int line, int column) {
        if (text.empty()) return;
        auto node = std::make_unique<XmlNode>();
        node->kind = XmlNode::Kind::text;
        node->text = std::move(text);
        node->line = line;
        node->column = column;
        parent.children.push_back(std::move(node));
        // A moved-from string has unspecified contents, so it is cleared before being used again.
        text.clear();
    }

    // Expects the cursor on '<' and leaves it after the element's end. The root has depth 1.
    std::unique_ptr<XmlNode> read_element(int depth) {
        // Each level adds two nested calls, so this limit also bounds the use of the stack.
        if (depth > limits_.max_depth)
            return fail_null("elements nest deeper than " + std::to_string(limits_.max_depth) + " levels");
        auto node = std::make_unique<XmlNode>();
        node->line = line_;
        node->column = column_;
        advance(1);
        if (!read_name(node->name)) return nullptr;
        while (true) {
            bool space = skip_space();
            if (at_end()) return fail_null("the tag <" + node->name + "> is not closed");
            // Tested before the whitespace rule, so both "<a>" and "<a b='1'/>" need no space
            // before their end.
            if (peek() == '>' || starts_with("/>")) break;
            if (!space) return fail_null("expected whitespace before an attribute");
            int line = line_, column = column_;
            XmlAttribute attribute;
            if (!read_name(attribute.name)) return nullptr;
            // Refusing duplicates here means that a lookup by name has one possible answer in a
            // finished tree.
            if (node->attribute(attribute.name)) {
                fail_at(line, column, "attribute '" + attribute.name + "' appears twice");
                return nullptr;
            }
            // Tested before the new attribute is added, so with a limit of 32 the 32nd is accepted
            // and the 33rd refused.
            if (static_cast<int>(node->attributes.size()) >= limits_.max_attributes) {
                fail_at(line, column, "more than " + std::to_string(limits_.max_attributes) + " attributes");
                return nullptr;
            }
            skip_space();
            if (peek() != '=') return fail_null("expected '=' after attribute '" + attribute.name + "'");
            advance(1);
            skip_space();
            if (!read_quoted(attribute.value, "an attribute value")) return nullptr;
            node->attributes.push_back(std::move(attribute));
        }
        // An empty element has no content or end tag to read.
        if (starts_with("/>")) {
            advance(2);
            return node;
        }
        advance(1);
        if (!read_content(*node, depth)) return nullptr;
        return node;
    }

    // Reads from just after the start tag through the matching end tag. Children are added in
    // document order, with text flushed before each child element and before the end tag.
    bool read_content(XmlNode& node, int depth) {
        std::string text;
        int text_line = line_, text_column = column_;
        // Must run before the cursor moves over new text. It keeps the earlier position once a run
        // has begun, so a node reports its first character.
        auto note_text_start = [&] {
            if (text.empty()) {
                text_line = line_;
                text_column = column_;
            }
        };
        while (true) {
            if (at_end())
                return fail_at(node.line, node.column, "the element <" + node.name + "> is not closed");
            char c = peek();
            if (c == '<') {
                if (starts_with("</")) {
                    flush_text(node, text, text_line, text_column);
                    int line = line_, column = column_;
                    advance(2);
                    std::string name;
                    if (!read_name(name)) return false;
                    // Names must match exactly, including case; the message gives the line of the
                    // start tag to help find the unclosed element.
                    if (name != node.name)
                        return fail_at(line, column,
                                       "</" + name + "> does not close <" + node.name + "> (line " +
                                           std::to_string(node.line) + ")");
                    skip_space();
                    if (peek() != '>') return fail("expected '>' to end </" + name + ">");
                    advance(1);
                    return true;
                }
                if (starts_with("<!--")) {
                    // The text is not flushed, so "a<!-- x -->b" becomes a single text node "ab".
                    if (!read_comment()) return false;
                    continue;
                }
                // This and the comment test must come before the general "<!" refusal below, which
                // would match them too.
                if (starts_with("<![CDATA[")) {
                    note_text_start();
                    int line = line_, column = column_;
                    advance(9);
                    size_t end = s_.find("]]>", pos_);
                    if (end == std::string_view::npos)
                        return fail_at(line, column, "the CDATA section is not closed");
                    // Taken literally: '<' and '&' have no meaning inside the section. The content
                    // joins the surrounding text run.
                    text.append(s_.substr(pos_, end - pos_));
                    advance(end - pos_ + 3);
                    continue;
                }
                if (starts_with("<?")) return fail("processing instructions are not supported");
                if (starts_with("<!")) return fail("declarations are not allowed inside an element");
                // Keeps the order of mixed content: "a<b/>c" gives a text, an element and another
                // text.
                flush_text(node, text, text_line, text_column);
                auto child = read_element(depth + 1);
                if (!child) return false;
                node.children.push_back(std::move(child));
                continue;
            }
            // Comes before the reference branch because a run can begin with "&amp;" as well as a
            // plain character.
            note_text_start();
            if (c == '&') {
                if (!read_reference(text)) return false;
                continue;
            }
            if (starts_with("]]>")) return fail("']]>' is not allowed in text");
            // Copying single bytes keeps UTF-8 intact, since no byte of a multi-byte character
            // equals '<', '&' or ']'.
            text += c;
            advance(1);
        }
    }

    std::string_view s_;
    const XmlLimits& limits_;
    XmlError& error_;
    // A byte offset that changes in advance alone, together with line_ and column_, so the three
    // stay in step.
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace

std::unique_ptr<XmlNode> parse_xml(std::string_view text, const XmlLimits& limits, XmlError& error) {
    // Clears the result of an earlier parse, so after success the error is in its default state.
    // The nodes own copies of their strings, so the tree does not depend on `text` afterwards.
    error = {};
    return Reader(text, limits, error).run();
}

} // namespace zanth::doc
