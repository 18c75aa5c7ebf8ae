/*
 * Reads style sheet text into blocks, rules and the index that for_each_candidate searches. parse
 * blanks the comments, then walks the text rule by rule: it stores the declarations as one block
 * and gives each selector of the comma list a rule of its own that points to that block. A bad
 * declaration or selector is reported and skipped without losing the rest of its rule. Blocks and
 * rules are only appended, so their indexes stay valid when more text is parsed.
 */
#include "ui/doc/style_sheet.h"

#include <algorithm>

namespace zanth::doc {

namespace {

// The text with comments blanked (line breaks kept, so offsets and lines stay true).
std::string without_comments(std::string_view text) {
    std::string out(text);
    size_t at = 0;
    while ((at = out.find("/*", at)) != std::string::npos) {
        // The search starts past the opening mark, so its star can't also serve as the closing
        // one. A comment that is never closed blanks the rest of the text.
        size_t end = out.find("*/", at + 2);
        size_t stop = end == std::string::npos ? out.size() : end + 2;
        for (size_t i = at; i < stop; ++i)
            if (out[i] != '\n') out[i] = ' ';
        at = stop;
    }
    return out;
}

int line_at(std::string_view text, size_t offset) {
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<long>(std::min(offset, text.size())), '\n'));
}

// The offset just past the block that opens at `open` (a '{'), nested blocks included.
size_t block_end(std::string_view text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return i + 1;
    }
    return text.size();
}

} // namespace

// Unknown names are remembered across places; without a set, each occurrence is reported. An empty
// value also covers text with no colon, which arrives whole as the name.
void report_declaration(const StyleDiagnostics& diagnostics, const std::string& place,
                        DeclarationResult result, std::string_view name, std::string_view value) {
    if (result == DeclarationResult::unknown_property) {
        std::string key(name);
        if (diagnostics.reported_unknown && !diagnostics.reported_unknown->insert(key).second) return;
        diagnostics.warn(place + ": unknown property '" + key + "' ignored");
    } else if (value.empty()) {
        diagnostics.warn(place + ": declaration '" + std::string(name) + "' has no value; ignored");
    } else {
        diagnostics.warn(place + ": invalid value '" + std::string(value) + "' for '" + std::string(name) +
                         "'; ignored");
    }
}

// A rule is filed in one list only, under something an element must have to match: ".a.b" goes
// under "a", so elements without that class never try it. The index doubles as source order, which
// keeps counting across texts.
void StyleSheet::add_rule(Selector selector, int block) {
    size_t index = rules_.size();
    const CompoundSelector& subject = selector.subject();
    rules_.push_back({std::move(selector), block, static_cast<int>(index)});
    if (!subject.id.empty())
        by_id_[subject.id].push_back(index);
    else if (!subject.classes.empty())
        by_class_[subject.classes.front()].push_back(index);
    else if (!subject.tag.empty())
        by_tag_[subject.tag].push_back(index);
    else
        universal_.push_back(index);
}

void StyleSheet::parse(std::string_view raw, const std::string& source, const StyleDiagnostics& diagnostics) {
    if (raw.size() > max_text_size) {
        diagnostics.warn(source + ": style sheet larger than " + std::to_string(max_text_size) +
                         " bytes; ignored");
        return;
    }
    const std::string text = without_comments(raw);
    const std::string_view view(text);
    size_t at = 0;
    while (at < view.size()) {
        size_t start = view.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        std::string place = source + ":" + std::to_string(line_at(view, start));
        size_t open = view.find('{', start);
        size_t semicolon = view.find(';', start);
        if (view[start] == '@') {
            // A semicolon before the first brace ends the at-rule there. Otherwise its whole block
            // is skipped, nested rules included, and with neither mark it takes the rest of the
            // text.
            size_t end =
                semicolon != std::string_view::npos && (open == std::string_view::npos || semicolon < open)
                    ? semicolon + 1
                : open == std::string_view::npos ? view.size()
                                                 : block_end(view, open);
            size_t name_end = view.find_first_of(" \t\r\n{;", start);
            diagnostics.warn(place + ": at-rule " + std::string(view.substr(start, name_end - start)) +
                             " ignored");
            at = end;
            continue;
        }
        if (open == std::string_view::npos) {
            diagnostics.warn(place + ": text after the last rule ignored");
            break;
        }
        size_t end = block_end(view, open);
        // `end` lies one past the closing brace, which the body leaves out; if the text runs out
        // first, there is no brace to drop.
        size_t close = end == view.size() && view.back() != '}' ? end : end - 1;
        std::string_view prelude = view.substr(start, open - start);
        std::string_view body = view.substr(open + 1, close - open - 1);
        at = end;

        std::vector<Declaration> declarations;
        size_t body_offset = open + 1;
        size_t item = 0;
        // Splitting here, rather than passing the whole body on, gives each declaration its own
        // line number. After a trailing semicolon the last piece is empty, and
        // parse_declaration_block skips it.
        while (item <= body.size()) {
            size_t stop = body.find(';', item);
            if (stop == std::string_view::npos) stop = body.size();
            std::string_view one = body.substr(item, stop - item);
            // Leading blanks are passed over to reach the name's line, as the piece after a
            // semicolon often begins on the line before.
            std::string one_place =
                source + ":" +
                std::to_string(line_at(view, body_offset + item +
                                                 (one.find_first_not_of(" \t\r\n") == std::string_view::npos
                                                      ? 0
                                                      : one.find_first_not_of(" \t\r\n"))));
            parse_declaration_block(
                one, declarations,
                [&](DeclarationResult result, std::string_view name, std::string_view value) {
                    report_declaration(diagnostics, one_place, result, name, value);
                });
            item = stop + 1;
        }
        // Stored once, before the selectors are read: "a, b" makes two rules with the same block
        // index.
        int block = static_cast<int>(blocks_.size());
        blocks_.push_back(std::move(declarations));

        size_t from = 0;
        while (from <= prelude.size()) {
            size_t comma = prelude.find(',', from);
            if (comma == std::string_view::npos) comma = prelude.size();
            std::string_view one = trim(prelude.substr(from, comma - from));
            from = comma + 1;
            Selector selector;
            std::string error;
            if (!parse_selector(one, selector, error)) {
                diagnostics.warn(place + ": selector '" + std::string(one) + "' ignored: " + error);
                continue;
            }
            add_rule(std::move(selector), block);
        }
    }
}

} // namespace zanth::doc
