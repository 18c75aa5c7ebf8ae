// Selectors of our style sheet subset: tag, "*", #id, .class, [attribute] and
// [attribute=value], the pseudo-classes the engine sets, descendant and child combinators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::doc {

class Element;

struct CompoundSelector {
    struct Attribute {
        std::string name;
        std::string value;
        bool has_value = false;
    };
    std::string tag; // empty for any
    std::string id;
    std::vector<std::string> classes;
    std::vector<std::string> pseudo_classes;
    std::vector<Attribute> attributes;

    bool matches(const Element& element) const;
};

struct Selector {
    enum class Combinator : std::uint8_t { descendant, child };
    // Left to right; combinators[i] joins parts[i] and parts[i + 1].
    std::vector<CompoundSelector> parts;
    std::vector<Combinator> combinators;
    // ids, then classes, attributes and pseudo-classes, then tags, packed for comparison.
    std::uint32_t specificity = 0;

    bool matches(const Element& element) const;
    const CompoundSelector& subject() const { return parts.back(); }
};

// Parses one selector (no commas). False with a reason for anything outside the subset.
bool parse_selector(std::string_view text, Selector& out, std::string& error);

} // namespace zanth::doc
