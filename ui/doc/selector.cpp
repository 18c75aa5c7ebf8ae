/*
 * Turns selector text into compounds joined by combinators and tests elements against them.
 * parse_selector reads left to right with one shared position, which read_name and parse_attribute
 * advance, and gives up at the first thing it can't read. Matching runs the other way: the last
 * compound is tested on the element itself and the earlier ones on its ancestors. A Selector has
 * to be parsed successfully before it is matched, because matching starts at the last part and
 * needs at least one.
 */
#include "ui/doc/selector.h"

#include "ui/doc/element.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zanth::doc {

namespace {

constexpr std::array<std::string_view, 6> pseudo_class_names = {"hover",  "focus",   "focus-visible",
                                                                "active", "checked", "selected"};

// Bytes from 0x80 up count as name characters, so UTF-8 names pass through whole without being
// decoded. A digit may come first, so "#1a" is accepted.
bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Leaves `at` on the first character outside the name. An empty result is how the callers notice a
// missing name.
std::string read_name(std::string_view text, size_t& at) {
    size_t start = at;
    while (at < text.size() && is_identifier_char(text[at])) ++at;
    return std::string(text.substr(start, at - start));
}

// Expects `at` on '[' and leaves it just after ']'. White space isn't skipped inside the brackets,
// so "[a = b]" fails at the check for ']'.
bool parse_attribute(std::string_view text, size_t& at, CompoundSelector::Attribute& out,
                     std::string& error) {
    ++at; // '['
    out.name = read_name(text, at);
    if (out.name.empty()) return error = "attribute selector without a name", false;
    if (at < text.size() && text[at] == '=') {
        ++at;
        out.has_value = true;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            char quote = text[at++];
            size_t end = text.find(quote, at);
            if (end == std::string_view::npos) return error = "unterminated attribute value", false;
            out.value = std::string(text.substr(at, end - at));
            at = end + 1;
        } else {
            out.value = read_name(text, at);
        }
    }
    if (at >= text.size() || text[at] != ']') return error = "unsupported attribute selector", false;
    ++at;
    return true;
}

} // namespace

// All tests must pass, and an empty field demands nothing, so the compound parsed from "*" matches
// any element.
bool CompoundSelector::matches(const Element& element) const {
    if (!tag.empty() && element.tag() != tag) return false;
    if (!id.empty() && element.id() != id) return false;
    for (const std::string& name : classes)
        if (!element.is_class_set(name)) return false;
    for (const std::string& name : pseudo_classes)
        if (!element.is_pseudo_class_set(name)) return false;
    for (const Attribute& a : attributes) {
        const std::string* value = element.attribute(a.name);
        if (!value || (a.has_value && *value != a.value)) return false;
    }
    return true;
}

bool Selector::matches(const Element& element) const {
    // Right to left; a descendant step tries every ancestor in turn. Steps that failed are
    // remembered, so that long chains of descendant combinators stay linear in the depth.
    std::vector<std::pair<int, const Element*>> failed;
    // The lambda takes itself as `self` because it can't name itself to recurse. It answers
    // whether parts 0 to `index` match with `e` standing for part `index`.
    auto from = [&](auto&& self, int index, const Element& e) -> bool {
        if (!parts[static_cast<size_t>(index)].matches(e)) return false;
        if (index == 0) return true;
        // The index belongs to the key because an element that fails as one part may still match
        // as another.
        std::pair<int, const Element*> key{index, &e};
        if (std::find(failed.begin(), failed.end(), key) != failed.end()) return false;
        Combinator combinator = combinators[static_cast<size_t>(index - 1)];
        for (const Element* up = e.parent(); up; up = up->parent()) {
            if (self(self, index - 1, *up)) return true;
            // A child step may try the direct parent only; a descendant step goes on up to the
            // root.
            if (combinator == Combinator::child) break;
        }
        failed.push_back(key);
        return false;
    };
    return from(from, static_cast<int>(parts.size()) - 1, element);
}

bool parse_selector(std::string_view text, Selector& out, std::string& error) {
    out = Selector();
    size_t at = 0;
    bool pending_child = false;
    unsigned ids = 0, classes = 0, tags = 0;
    while (true) {
        // Space is only noted here, since it may be a descendant combinator, padding around '>' or
        // trailing blanks; what follows decides.
        bool space = false;
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
            space = true;
        }
        if (at >= text.size()) break;
        if (text[at] == '>') {
            if (out.parts.empty() || pending_child) return error = "misplaced '>'", false;
            pending_child = true;
            ++at;
            continue;
        }
        // Catches text glued to a finished compound, such as the second '*' in "**".
        if (!out.parts.empty() && !space && !pending_child)
            return error = "unexpected '" + std::string(1, text[at]) + "'", false;
        CompoundSelector compound;
        bool any = false;
        if (text[at] == '*') {
            ++at;
            any = true;
        } else if (is_identifier_char(text[at])) {
            compound.tag = read_name(text, at);
            any = true;
            ++tags;
        }
        while (at < text.size()) {
            char c = text[at];
            if (c == '#') {
                ++at;
                compound.id = read_name(text, at);
                if (compound.id.empty()) return error = "'#' without a name", false;
                ++ids;
            } else if (c == '.') {
                ++at;
                std::string name = read_name(text, at);
                if (name.empty()) return error = "'.' without a name", false;
                compound.classes.push_back(std::move(name));
                ++classes;
            } else if (c == ':') {
                ++at;
                std::string name = read_name(text, at);
                bool known = false;
                for (std::string_view p : pseudo_class_names) known = known || p == name;
                if (!known) return error = "unsupported pseudo-class ':" + name + "'", false;
                compound.pseudo_classes.push_back(std::move(name));
                ++classes;
            } else if (c == '[') {
                CompoundSelector::Attribute attribute;
                if (!parse_attribute(text, at, attribute, error)) return false;
                compound.attributes.push_back(std::move(attribute));
                ++classes;
            } else {
                break;
            }
            any = true;
        }
        if (!any)
            return error = "unsupported selector syntax at '" + std::string(text.substr(at, 1)) + "'", false;
        // Pushed from the second part on, which keeps combinators one shorter than parts.
        if (!out.parts.empty())
            out.combinators.push_back(pending_child ? Selector::Combinator::child
                                                    : Selector::Combinator::descendant);
        pending_child = false;
        out.parts.push_back(std::move(compound));
    }
    if (out.parts.empty()) return error = "empty selector", false;
    if (pending_child) return error = "'>' at the end", false;
    // Capping keeps each count inside its own byte, so 256 classes can't carry over and weigh as
    // much as an id. "#a .b.c div" counts 1, 2 and 1 and packs to 0x010201.
    auto cap = [](unsigned n) { return n > 255 ? 255u : n; };
    out.specificity = (cap(ids) << 16) | (cap(classes) << 8) | cap(tags);
    return true;
}

} // namespace zanth::doc
