// The property values the engine itself acts on, computed per element. Style sheets
// decide them through a StyleResolver; the built-in defaults hold without one.
#pragma once

#include <string>

namespace zanth::doc {

class Element;

enum class Display { none, inline_flow, block, inline_block, flex };
enum class Visibility { visible, hidden };
enum class FocusProperty { none, automatic };
enum class TabIndex { none, automatic };
enum class Overflow { visible, hidden, automatic, scroll };

struct ComputedValues {
    Display display = Display::inline_flow;
    Visibility visibility = Visibility::visible;    // inherited
    FocusProperty focus = FocusProperty::automatic; // inherited
    TabIndex tab_index = TabIndex::none;
    Overflow overflow_x = Overflow::visible;
    Overflow overflow_y = Overflow::visible;
    std::string cursor; // inherited; empty for the default cursor
};

// Computes an element's values; the engine applies its own structural overrides after it
// (a hidden document, a false data-if, an inactive tab panel).
class StyleResolver {
public:
    virtual ~StyleResolver() = default;
    // `parent` is null for the context's root element.
    virtual void compute(const Element& element, const ComputedValues* parent, ComputedValues& out) = 0;
};

// The built-in defaults: inherited values from the parent, display and tab-index by tag.
void compute_default_values(const Element& element, const ComputedValues* parent, ComputedValues& out);

} // namespace zanth::doc
