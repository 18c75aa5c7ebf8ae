// The engine's style resolver: the engine's default sheet, then the document's sheets by
// specificity and source order, then the element's style attribute; inherited values come
// from the parent and lengths in "dp" and "em" are turned into pixels.
#pragma once

#include "ui/doc/computed_values.h"
#include "ui/doc/style_sheet.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zanth::doc {

class SheetStyleResolver : public StyleResolver {
public:
    SheetStyleResolver(std::shared_ptr<const StyleSheet> defaults, StyleDiagnostics diagnostics);
    void compute(const Element& element, const ComputedValues* parent, ComputedValues& out) override;

private:
    struct Match {
        std::uint64_t rank; // sheet level, specificity, source order
        const std::vector<Declaration>* declarations;
    };
    const std::vector<Declaration>& inline_declarations(const Element& element);

    std::shared_ptr<const StyleSheet> defaults_;
    StyleDiagnostics diagnostics_;
    // Parsed style attributes by their text.
    std::unordered_map<std::string, std::vector<Declaration>> inline_cache_;
    std::vector<Match> matches_;
};

// Applies winning declarations (indexed by property, null for none) to values that already
// hold the defaults and the inherited values.
void apply_declarations(const std::array<const PropertyValue*, property_count>& winners,
                        const ComputedValues* parent, float dp_ratio, ComputedValues& out);

} // namespace zanth::doc

namespace zanth::doc {

// The text of the engine's default sheet: sizes and colours of the controls' parts.
std::string_view default_style_sheet_text();

} // namespace zanth::doc
