// One node of a document's element tree: tag, id, attributes, classes, pseudo-classes,
// children, event listeners, computed values and the box that layout gives it.
#pragma once

#include "ui/doc/computed_values.h"
#include "ui/doc/event.h"
#include "ui/doc/geometry.h"
#include "ui/doc/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zanth::doc {

class Context;
class DataModel;
class Document;
struct TextLayout;

enum class ScrollAlign { start, center, end, nearest };

// Why an element is kept out of display whatever its style says.
namespace hidden_by {
inline constexpr unsigned data_if = 1;
inline constexpr unsigned inactive_panel = 2;
inline constexpr unsigned template_placeholder = 4;
} // namespace hidden_by

class Element {
public:
    // Text nodes carry this tag.
    static constexpr std::string_view text_tag = "#text";

    Element(Context& context, std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& tag() const { return tag_; }
    const std::string& id() const { return id_; }
    Context& context() const { return *context_; }
    // The document this element sits in; null outside one (the context's root).
    Document* owner_document() const;

    // Attributes, in the order they were set.
    const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }
    const std::string* attribute(std::string_view name) const;
    std::string attribute_or(std::string_view name, std::string_view fallback) const;
    // The attribute as a number; the fallback when absent or not a number.
    double attribute_number(std::string_view name, double fallback) const;
    bool has_attribute(std::string_view name) const { return attribute(name) != nullptr; }
    void set_attribute(const std::string& name, std::string value);
    void remove_attribute(const std::string& name);

    bool is_class_set(std::string_view name) const;
    void set_class(const std::string& name, bool on);
    const std::vector<std::string>& classes() const { return classes_; }

    // hover, focus, focus-visible, active, checked, selected.
    bool is_pseudo_class_set(std::string_view name) const;
    void set_pseudo_class(const std::string& name, bool on);

    // Tree. Children are the document's own first, then those the engine adds for its
    // controls (a tab set's "tabs" and "panels", a range input's "slidertrack").
    Element* parent() const { return parent_; }
    int child_count(bool include_non_dom = false) const;
    Element* child(int index) const;
    int child_index(const Element& child) const;
    Element* append_child(std::unique_ptr<Element> child, bool dom = true);
    Element* insert_after(const Element& anchor, std::unique_ptr<Element> child);
    std::unique_ptr<Element> remove_child(Element& child);
    // Moves a child to the end of the document's children (documents: to the top).
    void raise_child(Element& child);
    // The first element with the id in this subtree, itself included.
    Element* element_by_id(std::string_view id);
    int depth() const;

    bool is_text() const { return tag_ == text_tag; }
    const std::string& text() const { return text_; }
    void set_text(std::string text);

    // Values from the context's style resolver and the engine's overrides, recomputed
    // when a change could alter them.
    const ComputedValues& computed() const;
    void dirty_style();
    void set_hidden_by(unsigned reason, bool on);
    // Displayed and not hidden; with include_ancestors, every ancestor too.
    bool is_visible(bool include_ancestors = false) const;

    // Geometry. Layout sets the box and the border box's position within the parent's
    // border box; a scroll container also gets the size of what it scrolls.
    const Box& box() const { return box_; }
    Vec2 position() const { return position_; }
    void set_box(Vec2 position, const Box& box);
    Vec2 absolute_offset(BoxArea area = BoxArea::border) const;
    Vec2 scroll_offset() const { return scroll_offset_; }
    void set_scroll_offset(Vec2 offset);
    Vec2 scroll_size() const { return scroll_size_; }
    void set_scroll_size(Vec2 size) { scroll_size_ = size; }
    bool is_scroll_container() const;
    // Whether layout found more to scroll than the container shows (it then draws a bar).
    bool has_vertical_scrollbar() const { return scrollbar_; }
    void set_vertical_scrollbar(bool shown) { scrollbar_ = shown; }
    // The glyphs layout placed for this element; null when it has none.
    const TextLayout* text_layout() const { return text_layout_.get(); }
    TextLayout& writable_text_layout();
    void clear_text_layout();
    // Scrolls every scrolling ancestor so that this element's border box shows, at once.
    void scroll_into_view(ScrollAlign vertical = ScrollAlign::nearest,
                          ScrollAlign horizontal = ScrollAlign::nearest);

    // Gives this element the focus; with focus_visible it also shows as keyboard focus.
    // False when its "focus" property is none or it is not in this context's tree.
    bool focus(bool focus_visible = false);
    void blur();
    // Dispatches a click on the element as the mouse would.
    void click();

    void add_event_listener(const std::string& type, EventListener* listener, bool in_capture = false);
    void remove_event_listener(const std::string& type, EventListener* listener, bool in_capture = false);
    // A listener that the element owns and frees with itself.
    void add_owned_listener(const std::string& type, std::unique_ptr<EventListener> listener);
    // Runs the event through capture, target and bubble phases, then the default actions.
    // True when no listener stopped it and no default action took it.
    bool dispatch_event(const std::string& type, Dictionary parameters = {});

    // The form value of a control; for other elements the "value" attribute.
    virtual std::string value() const;
    // Sets the form value without a "change" event (bindings use this).
    virtual void set_value(const std::string& value);

    // Bindings: the data model whose views refer to this element.
    void set_data_model(DataModel* model) { data_model_ = model; }

protected:
    // Layout must run again although no style, text or tree changed (a control's shown state).
    void dirty_layout();
    virtual void on_attribute_changed(const std::string& name);
    // The element's own reaction to an event that reached it or bubbled from a descendant
    // and was not stopped; true when it acted.
    virtual bool process_default_action(Event& event);
    // Structural overrides a subclass adds after the resolver (a hidden document).
    virtual void override_values(ComputedValues&) const {}

private:
    friend class Context;
    struct Listener {
        std::string type;
        EventListener* listener;
        bool capture;
    };

    void attach_attribute_listener(const std::string& attribute_name);
    void detach_all_listeners();
    void invoke_listeners(Event& event, bool capture_phase);
    void set_classes_from_attribute();
    void write_class_attribute();

    Context* context_;
    std::string tag_;
    std::string id_;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::string> classes_;
    std::vector<std::string> pseudo_classes_;
    Element* parent_ = nullptr;
    std::vector<std::unique_ptr<Element>> children_;
    int dom_children_ = 0;
    unsigned hidden_reasons_ = 0;
    mutable ComputedValues computed_;
    mutable bool style_dirty_ = true;
    Box box_;
    Vec2 position_;
    Vec2 scroll_offset_;
    Vec2 scroll_size_;
    bool scrollbar_ = false;
    std::unique_ptr<TextLayout> text_layout_;
    std::vector<Listener> listeners_;
    std::vector<std::unique_ptr<EventListener>> owned_listeners_;
    std::vector<std::pair<std::string, EventListener*>> attribute_listeners_;
    DataModel* data_model_ = nullptr;
};

} // namespace zanth::doc
