/*
 * Keeps the element tree: ownership of children, attributes and classes, cached styles and focus.
 * Changes to attributes, classes, text or hidden reasons end in dirty_style(), which marks the
 * subtree, and computed() works the values out again on demand, parent first. Children lie in one
 * vector, DOM children in front and the others behind, with dom_children_ as the boundary that
 * insertions and removals must keep. The context is told when a child is removed and when an
 * element is destroyed.
 */
#include "ui/doc/element.h"

#include "ui/doc/context.h"
#include "ui/doc/data_model.h"
#include "ui/doc/document.h"
#include "ui/doc/text_layout.h"

#include <algorithm>

namespace zanth::doc {

namespace {

// Adds or removes a name; true when the list changed.
bool set_membership(std::vector<std::string>& names, const std::string& name, bool on) {
    auto it = std::find(names.begin(), names.end(), name);
    // Nothing to do when the name is already in the wanted state, which also keeps the list free
    // of duplicates.
    if (on == (it != names.end())) return false;
    if (on)
        names.push_back(name);
    else
        names.erase(it);
    return true;
}

} // namespace

Element::Element(Context& context, std::string tag) : context_(&context), tag_(std::move(tag)) {}

// This body runs before children_ is destroyed, so a parent is reported to the context ahead of
// its children. The context, and the data model if one is set, must still exist at that point.
Element::~Element() {
    detach_all_listeners();
    if (data_model_) data_model_->remove_views_of(*this);
    context_->on_element_destroyed(*this);
}

// The search starts at the element itself, so a document returns itself. Null means that the
// element is in no document.
Document* Element::owner_document() const {
    for (const Element* e = this; e; e = e->parent_)
        if (auto* document = dynamic_cast<const Document*>(e)) return const_cast<Document*>(document);
    return nullptr;
}

const std::string* Element::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes_)
        if (key == name) return &value;
    return nullptr;
}

std::string Element::attribute_or(std::string_view name, std::string_view fallback) const {
    const std::string* value = attribute(name);
    return value ? *value : std::string(fallback);
}

double Element::attribute_number(std::string_view name, double fallback) const {
    const std::string* text = attribute(name);
    double number = 0;
    // A missing attribute and one that does not parse as a number both give the fallback.
    return text && parse_number(*text, number) ? number : fallback;
}

void Element::set_attribute(const std::string& name, std::string value) {
    bool found = false;
    for (auto& [key, current] : attributes_) {
        if (key != name) continue;
        // An equal value ends here, so it causes no restyle and does not attach an event
        // attribute's listener again.
        if (current == value) return;
        current = std::move(value);
        found = true;
        break;
    }
    if (!found) attributes_.emplace_back(name, std::move(value));
    on_attribute_changed(name);
}

void Element::remove_attribute(const std::string& name) {
    auto it =
        std::find_if(attributes_.begin(), attributes_.end(), [&](const auto& a) { return a.first == name; });
    if (it == attributes_.end()) return;
    attributes_.erase(it);
    on_attribute_changed(name);
}

// Runs after the list has changed, for removal as well as setting, so it reads the value back: a
// removed id becomes empty and a removed class attribute clears the classes.
void Element::on_attribute_changed(const std::string& name) {
    if (name == "id") {
        id_ = attribute_or("id", "");
    } else if (name == "class") {
        set_classes_from_attribute();
    } else if (name.size() > 2 && name.compare(0, 2, "on") == 0) {
        attach_attribute_listener(name);
    }
    dirty_style();
}

// Repeated names and extra spaces drop out: "big  red big" gives big and red. The attribute keeps
// its written text until set_class changes a class.
void Element::set_classes_from_attribute() {
    classes_.clear();
    const std::string text = attribute_or("class", "");
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) set_membership(classes_, text.substr(start, i - start), true);
    }
}

// Writes to attributes_ directly, because set_attribute would parse the text back into classes_.
void Element::write_class_attribute() {
    std::string text;
    for (const std::string& name : classes_) {
        if (!text.empty()) text += ' ';
        text += name;
    }
    auto it = std::find_if(attributes_.begin(), attributes_.end(),
                           [](const auto& a) { return a.first == "class"; });
    if (it != attributes_.end())
        it->second = std::move(text);
    else
        attributes_.emplace_back("class", std::move(text));
}

bool Element::is_class_set(std::string_view name) const {
    return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

void Element::set_class(const std::string& name, bool on) {
    if (!set_membership(classes_, name, on)) return;
    write_class_attribute();
    dirty_style();
}

bool Element::is_pseudo_class_set(std::string_view name) const {
    return std::find(pseudo_classes_.begin(), pseudo_classes_.end(), name) != pseudo_classes_.end();
}

void Element::set_pseudo_class(const std::string& name, bool on) {
    if (set_membership(pseudo_classes_, name, on)) dirty_style();
}

int Element::child_count(bool include_non_dom) const {
    return include_non_dom ? static_cast<int>(children_.size()) : dom_children_;
}

// Counts through DOM children first and then the others, so child_count(true) is the matching
// upper limit.
Element* Element::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int Element::child_index(const Element& child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

Element* Element::append_child(std::unique_ptr<Element> child, bool dom) {
    Element* raw = child.get();
    raw->parent_ = this;
    if (dom) {
        // A DOM child goes in at the boundary: with two DOM children and one other, it lands at
        // index 2 and the other moves to 3.
        children_.insert(children_.begin() + dom_children_, std::move(child));
        ++dom_children_;
    } else {
        children_.push_back(std::move(child));
    }
    raw->dirty_style();
    return raw;
}

Element* Element::insert_after(const Element& anchor, std::unique_ptr<Element> child) {
    int index = child_index(anchor);
    // With an anchor that is not a child here, the new element is not inserted and is destroyed on
    // return.
    if (index < 0) return nullptr;
    Element* raw = child.get();
    raw->parent_ = this;
    children_.insert(children_.begin() + index + 1, std::move(child));
    // The new child joins its anchor's group. With two DOM children, an anchor at 1 raises the
    // count to 3, while an anchor at 2 leaves it alone.
    if (index < dom_children_) ++dom_children_;
    raw->dirty_style();
    return raw;
}

// Hands ownership to the caller; dropping the result destroys the subtree. Null means that the
// element was not a child here.
std::unique_ptr<Element> Element::remove_child(Element& child) {
    int index = child_index(child);
    if (index < 0) return nullptr;
    // Called while the child is still in the list and linked to its parent.
    context_->release_subtree(child, false);
    context_->layout_dirty_ = true;
    std::unique_ptr<Element> owned = std::move(children_[static_cast<size_t>(index)]);
    children_.erase(children_.begin() + index);
    if (index < dom_children_) --dom_children_;
    owned->parent_ = nullptr;
    return owned;
}

void Element::raise_child(Element& child) {
    int index = child_index(child);
    if (index < 0 || index >= dom_children_) return;
    std::unique_ptr<Element> owned = std::move(children_[static_cast<size_t>(index)]);
    children_.erase(children_.begin() + index);
    // The erase has shortened the DOM group by one, so its end is now dom_children_ - 1: of three,
    // the child at 0 moves to 2. The count itself does not change.
    children_.insert(children_.begin() + (dom_children_ - 1), std::move(owned));
}

Element* Element::element_by_id(std::string_view id) {
    // Elements without an id hold an empty one, so an empty search would match the first of them.
    if (id.empty()) return nullptr;
    if (id_ == id) return this;
    for (const auto& child : children_)
        if (Element* found = child->element_by_id(id)) return found;
    return nullptr;
}

int Element::depth() const {
    int depth = 0;
    for (const Element* e = parent_; e; e = e->parent_) ++depth;
    return depth;
}

void Element::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    dirty_style();
}

void Element::dirty_style() {
    // Comes before the early return, so a change to an element whose style is already dirty still
    // asks for layout.
    context_->layout_dirty_ = true;
    // A clean element always has a clean parent, so a dirty one has dirty descendants.
    if (style_dirty_) return;
    style_dirty_ = true;
    for (const auto& child : children_) child->dirty_style();
}

void Element::dirty_layout() {
    context_->layout_dirty_ = true;
}

const ComputedValues& Element::computed() const {
    if (!style_dirty_) return computed_;
    // Bringing the parent up to date first keeps the rule that a clean element has a clean parent,
    // on which dirty_style() relies.
    const ComputedValues* parent_values = parent_ ? &parent_->computed() : nullptr;
    ComputedValues values;
    if (StyleResolver* resolver = context_->style_resolver())
        resolver->compute(*this, parent_values, values);
    else
        compute_default_values(*this, parent_values, values);
    // Applied after the resolver, so a style rule cannot bring back an element hidden by code.
    // override_values comes later still and has the last word.
    if (hidden_reasons_ != 0) values.display = Display::none;
    override_values(values);
    computed_ = std::move(values);
    style_dirty_ = false;
    return computed_;
}

// Reasons are combined as bits, so separate causes can hide an element independently: with 1 and 2
// both on, clearing 1 leaves 2 and the element stays hidden.
void Element::set_hidden_by(unsigned reason, bool on) {
    unsigned reasons = on ? (hidden_reasons_ | reason) : (hidden_reasons_ & ~reason);
    if (reasons == hidden_reasons_) return;
    hidden_reasons_ = reasons;
    dirty_style();
}

bool Element::is_visible(bool include_ancestors) const {
    for (const Element* e = this; e; e = include_ancestors ? e->parent_ : nullptr) {
        const ComputedValues& values = e->computed();
        if (values.display == Display::none || values.visibility != Visibility::visible) return false;
    }
    return true;
}

std::string Element::value() const {
    return attribute_or("value", "");
}

void Element::set_value(const std::string& value) {
    set_attribute("value", value);
}

bool Element::focus(bool focus_visible) {
    if (computed().focus == FocusProperty::none || is_text()) return false;
    const Element* top = this;
    while (top->parent_) top = top->parent_;
    // An element outside the context's tree, such as one removed from its parent, cannot take the
    // focus. The false result lets a caller try another, as Document::show does.
    if (top != &context_->root()) return false;
    context_->set_focus(this, focus_visible);
    return true;
}

void Element::blur() {
    // Does nothing unless this element holds the focus; the context picks the one that gets it
    // next.
    if (context_->focus_element() == this) context_->set_focus(context_->fallback_focus(this), false);
}

void Element::click() {
    dispatch_event("click", {{"button", Value(0)}});
}

} // namespace zanth::doc
