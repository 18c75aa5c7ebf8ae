/*
 * Turns clicks and keys into state changes of sliders, checkboxes, select lists and tab sets.
 * Input arrives in process_default_action(), which returns true when it has handled the event and
 * otherwise false. It calls the same setters that other code uses, and these update the state
 * before they dispatch an event, so a listener reads the new state. Sliders and checkboxes keep
 * their state in attributes, while selects and tab sets keep members and use refresh() to carry
 * them over to their children.
 */
#include "ui/doc/controls.h"

#include "ui/doc/keys.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zanth::doc {

namespace {

Key event_key(const Event& event) {
    return static_cast<Key>(event.parameter<int>("key_identifier", 0));
}

// The target must be the element itself; a key pressed in a descendant does not count.
bool is_key_down_at(const Event& event, const Element& element) {
    return event.type() == "keydown" && &event.target() == &element;
}

bool is_primary_click(const Event& event) {
    return event.type() == "click" && event.parameter<int>("button", 0) == mouse_button::left;
}

} // namespace

InputRange::InputRange(Context& context) : Element(context, "input") {
    append_child(std::make_unique<Element>(context, "slidertrack"), false);
    append_child(std::make_unique<Element>(context, "sliderbar"), false);
}

void InputRange::set_number(double value, bool notify) {
    double low = minimum();
    // A maximum below the minimum is raised to it, because std::clamp needs ordered bounds.
    double high = std::max(low, maximum());
    double step_size = step();
    // Steps are counted from the minimum: with minimum 1 and step 4, 6 becomes 5. Clamping comes
    // afterwards, so a limit off the grid can still be reached: in 0 to 10 with step 4, 10 rounds
    // to 12 and is clamped to 10. A step of zero or less turns snapping off.
    if (step_size > 0) value = low + std::round((value - low) / step_size) * step_size;
    value = std::clamp(value, low, high);
    std::string text = format_number(value);
    if (attribute_or("value", "") == text) return;
    set_attribute("value", text);
    if (notify) dispatch_event("change", {{"value", Value(value)}});
}

bool InputRange::process_default_action(Event& event) {
    if (!is_key_down_at(event, *this)) return false;
    Key key = event_key(event);
    if (key != Key::left && key != Key::right) return false;
    // Without a positive step a key moves by a hundredth of the range, 0.5 for 0 to 50. At a limit
    // the key still counts as handled, though the value stays and no event is sent.
    double step_size = step() > 0 ? step() : (maximum() - minimum()) / 100.0;
    set_number(number() + (key == Key::left ? -step_size : step_size), true);
    return true;
}

InputCheckbox::InputCheckbox(Context& context) : Element(context, "input") {}

void InputCheckbox::set_checked(bool checked) {
    if (checked)
        set_attribute("checked", "");
    else
        remove_attribute("checked");
}

std::string InputCheckbox::value() const {
    return attribute_or("value", "on");
}

void InputCheckbox::set_value(const std::string& value) {
    set_attribute("value", value);
}

void InputCheckbox::on_attribute_changed(const std::string& name) {
    // The pseudo-class follows the attribute here, so set_checked() has to touch only the
    // attribute.
    if (name == "checked") set_pseudo_class("checked", checked());
    Element::on_attribute_changed(name);
}

bool InputCheckbox::process_default_action(Event& event) {
    if (!is_primary_click(event)) return false;
    set_checked(!checked());
    dispatch_event("change", {{"value", Value(checked() ? value() : std::string())}});
    return true;
}

Select::Select(Context& context) : Element(context, "select") {}

int Select::option_count() const {
    int count = 0;
    for (int i = 0; i < child_count(); ++i)
        if (child(i)->tag() == "option") ++count;
    return count;
}

Element* Select::option(int index) const {
    for (int i = 0; i < child_count(); ++i) {
        Element* c = child(i);
        if (c->tag() != "option") continue;
        // Counts down over options alone, skipping other children. A negative index never meets
        // zero and ends in null.
        if (index-- == 0) return c;
    }
    return nullptr;
}

// A value once taken wins; before that, the first option marked "selected" decides, then the first
// option, and an empty list gives an empty text.
std::string Select::value() const {
    if (value_) return *value_;
    for (int i = 0; i < option_count(); ++i)
        if (option(i)->has_attribute("selected")) return option(i)->attribute_or("value", "");
    Element* first = option(0);
    return first ? first->attribute_or("value", "") : std::string();
}

void Select::set_value(const std::string& value) {
    take_value(value);
}

bool Select::take_value(std::string value) {
    if (value_ == value) return false;
    // Must be read before value_ is assigned. With nothing stored and a first option "a" showing,
    // taking "a" stores it but returns false.
    bool changed = value != this->value();
    value_ = std::move(value);
    // Layout shapes the chosen option's text; a new value, from a key or a binding alike,
    // must lay the select out again even when nothing else changed.
    dirty_layout();
    refresh();
    return changed;
}

void Select::refresh() {
    int chosen = selection();
    for (int i = 0; i < option_count(); ++i) option(i)->set_pseudo_class("checked", i == chosen);
}

// When options share a value the first one matches, so refresh() marks just that one as checked.
int Select::selection() const {
    std::string current = value();
    for (int i = 0; i < option_count(); ++i)
        if (option(i)->attribute_or("value", "") == current) return i;
    return -1;
}

void Select::choose(int index, bool notify) {
    Element* chosen = option(index);
    if (!chosen) return;
    std::string chosen_value = chosen->attribute_or("value", "");
    take_value(chosen_value);
    if (notify) dispatch_event("change", {{"value", Value(chosen_value)}});
}

void Select::set_open(bool open) {
    if (open_ == open) return;
    open_ = open;
    dirty_style();
}

bool Select::process_default_action(Event& event) {
    // The list is the focused select's: when the focus moves on (a row below, Tab, a press
    // elsewhere) it closes, so it never lies over the element that took the focus.
    if (event.type() == "blur" && &event.target() == this) {
        set_open(false);
        return false;
    }
    if (is_primary_click(event)) {
        // The click may land on something nested in an option, so this climbs to the select's
        // direct child. A click that meets no option toggles the list instead.
        for (Element* e = &event.target(); e && e != this; e = e->parent()) {
            if (e->parent() != this || e->tag() != "option") continue;
            // Closing comes first, so listeners for "change" find the list closed.
            set_open(false);
            int index = 0;
            for (int i = 0; i < option_count(); ++i)
                if (option(i) == e) index = i;
            choose(index, true);
            return true;
        }
        set_open(!open_);
        return true;
    }
    if (!is_key_down_at(event, *this)) return false;
    Key key = event_key(event);
    if (key != Key::left && key != Key::right) return false;
    int current = selection();
    int next = key == Key::left ? current - 1 : current + 1;
    // When no option matches the value, either key goes to the first one. Stepping does not wrap;
    // at an end the key is handled without a choice.
    if (current < 0) next = 0;
    if (next >= 0 && next < option_count()) choose(next, true);
    return true;
}

TabSet::TabSet(Context& context) : Element(context, "tabset") {
    tabs_ = append_child(std::make_unique<Element>(context, "tabs"), false);
    panels_ = append_child(std::make_unique<Element>(context, "panels"), false);
}

void TabSet::refresh() {
    for (int i = 0; i < tabs_->child_count(); ++i)
        tabs_->child(i)->set_pseudo_class("selected", i == active_);
    for (int i = 0; i < panels_->child_count(); ++i)
        panels_->child(i)->set_hidden_by(hidden_by::inactive_panel, i != active_);
}

void TabSet::set_active_tab(int index) {
    // Choosing the active tab again does nothing, so "tabchange" reports real switches only.
    if (index < 0 || index >= tab_count() || index == active_) return;
    active_ = index;
    refresh();
    dispatch_event("tabchange", {{"tab_index", Value(index)}});
}

bool TabSet::process_default_action(Event& event) {
    if (!is_primary_click(event)) return false;
    for (Element* e = &event.target(); e && e != this; e = e->parent()) {
        // Climbs to the direct child of the tab strip; a click inside a panel finds none and is
        // left unhandled.
        if (e->parent() != tabs_) continue;
        set_active_tab(tabs_->child_index(*e));
        return true;
    }
    return false;
}

} // namespace zanth::doc
