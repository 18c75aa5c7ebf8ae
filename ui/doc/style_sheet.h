// A parsed style sheet: rules of selectors and declaration blocks in source order, indexed
// by what their rightmost part needs (id, class, tag or anything).
#pragma once

#include "ui/doc/selector.h"
#include "ui/doc/style_properties.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zanth::doc {

// Where a sheet's complaints go: every warning as a line, and the set of unknown property
// names already reported (each is reported once).
struct StyleDiagnostics {
    std::function<void(const std::string&)> warn;
    std::unordered_set<std::string>* reported_unknown = nullptr;
};

// Reports one declaration that is not ok ("source:line: ...").
void report_declaration(const StyleDiagnostics& diagnostics, const std::string& place,
                        DeclarationResult result, std::string_view name, std::string_view value);

struct StyleRule {
    Selector selector;
    int block = 0; // index of its declarations
    int order = 0; // source order across the whole sheet
};

class StyleSheet {
public:
    // Style sheets are outside input: longer texts are refused.
    static constexpr size_t max_text_size = 1 << 20;

    // Adds the rules of one text after those already held.
    void parse(std::string_view text, const std::string& source, const StyleDiagnostics& diagnostics);

    size_t rule_count() const { return rules_.size(); }
    const std::vector<Declaration>& block(int index) const { return blocks_[static_cast<size_t>(index)]; }

    // Calls `visit(rule)` for every rule that may match the element (the caller still
    // matches the selector), in no particular order.
    template <class Visit> void for_each_candidate(const Element& element, Visit&& visit) const;

private:
    void add_rule(Selector selector, int block);

    std::vector<std::vector<Declaration>> blocks_;
    std::vector<StyleRule> rules_;
    std::unordered_map<std::string, std::vector<size_t>> by_id_;
    std::unordered_map<std::string, std::vector<size_t>> by_class_;
    std::unordered_map<std::string, std::vector<size_t>> by_tag_;
    std::vector<size_t> universal_;
};

} // namespace zanth::doc

#include "ui/doc/element.h"

namespace zanth::doc {

template <class Visit> void StyleSheet::for_each_candidate(const Element& element, Visit&& visit) const {
    auto visit_all = [&](const std::vector<size_t>& list) {
        for (size_t index : list) visit(rules_[index]);
    };
    if (!element.id().empty())
        if (auto it = by_id_.find(element.id()); it != by_id_.end()) visit_all(it->second);
    for (const std::string& name : element.classes())
        if (auto it = by_class_.find(name); it != by_class_.end()) visit_all(it->second);
    if (auto it = by_tag_.find(element.tag()); it != by_tag_.end()) visit_all(it->second);
    visit_all(universal_);
}

} // namespace zanth::doc
