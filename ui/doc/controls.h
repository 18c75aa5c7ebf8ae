// The engine's form controls and the tab set: elements with state of their own and
// default actions for clicks and keys.
#pragma once

#include "ui/doc/element.h"

#include <optional>
#include <string>

namespace zanth::doc {

// <input type="range" min max step value>: a number stepped by Left and Right while it has
// the focus; it holds a "slidertrack" and a "sliderbar" for layout and drawing.
class InputRange : public Element {
public:
    explicit InputRange(Context& context);
    double minimum() const { return attribute_number("min", 0.0); }
    double maximum() const { return attribute_number("max", 100.0); }
    double step() const { return attribute_number("step", 1.0); }
    double number() const { return attribute_number("value", minimum()); }
    // Clamps and snaps to the step, writes the value; with notify, dispatches "change"
    // with the number as "value" when it changed.
    void set_number(double value, bool notify);

protected:
    bool process_default_action(Event& event) override;
};

// <input type="checkbox" value checked>: a click toggles it and dispatches "change" with
// "value" (the value attribute, "on" when absent) when checked and "" when not.
class InputCheckbox : public Element {
public:
    explicit InputCheckbox(Context& context);
    bool checked() const { return has_attribute("checked"); }
    void set_checked(bool checked);
    std::string value() const override;
    void set_value(const std::string& value) override;

protected:
    void on_attribute_changed(const std::string& name) override;
    bool process_default_action(Event& event) override;
};

// <select> with <option value> children: the value is the chosen option's. A click opens
// and closes the list, a click on an option chooses it, Left and Right step through them;
// the list closes when the select loses the focus.
// The chosen option has the pseudo-class "checked"; the shown text follows every change of
// the value, by the player or by a binding.
class Select : public Element {
public:
    explicit Select(Context& context);
    int option_count() const;
    Element* option(int index) const;
    // Index of the option whose value is the select's value; -1 for none.
    int selection() const;
    // Chooses an option; with notify, dispatches "change" with its value, also when it is the value
    // shown: the player's choice is for the bound setter to store, and what the select shows may
    // have been set elsewhere without being stored.
    void choose(int index, bool notify);
    bool is_open() const { return open_; }
    void set_open(bool open);
    std::string value() const override;
    void set_value(const std::string& value) override;
    // Brings the options' "checked" in line with the value after options were added.
    void refresh();

protected:
    bool process_default_action(Event& event) override;

private:
    // Takes a new value; the shown text and the options follow. False when it is the same.
    bool take_value(std::string value);

    std::optional<std::string> value_;
    bool open_ = false;
};

// <tabset> of <tab> and <panel> children, kept in a "tabs" and a "panels" element. Only the
// active tab's panel is displayed; the active tab has the pseudo-class "selected".
class TabSet : public Element {
public:
    explicit TabSet(Context& context);
    Element& tabs() const { return *tabs_; }
    Element& panels() const { return *panels_; }
    int tab_count() const { return tabs_->child_count(); }
    int active_tab() const { return active_; }
    // Ignores an index the set does not have; dispatches "tabchange" with "tab_index".
    void set_active_tab(int index);
    // Brings tabs and panels in line after children were added.
    void refresh();

protected:
    bool process_default_action(Event& event) override;

private:
    Element* tabs_;
    Element* panels_;
    int active_ = 0;
};

} // namespace zanth::doc
