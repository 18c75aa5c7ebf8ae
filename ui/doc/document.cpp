/*
 * Gives an Element its life as a document: shown or hidden, with one style sheet. Showing raises
 * it, marks styles dirty, sends an event and then picks a focus target; hiding sends its event and
 * asks the context to release the subtree. Both work through shown_, which override_values turns
 * into hidden visibility when styles are recomputed.
 */
#include "ui/doc/document.h"

#include "ui/doc/context.h"

namespace zanth::doc {

namespace {

Element* find_autofocus(Element& element) {
    for (int i = 0; i < element.child_count(true); ++i) {
        Element* child = element.child(i);
        if (child->has_attribute("autofocus") && child->is_visible()) return child;
        if (Element* found = find_autofocus(*child)) return found;
    }
    return nullptr;
}

} // namespace

Document::Document(Context& context, std::string source, std::shared_ptr<const XmlNode> tree)
    : Element(context, "body"), source_(std::move(source)), tree_(std::move(tree)) {}

void Document::show(FocusMode focus) {
    Context& c = context();
    // The last child of the root is the topmost document.
    Element& root = c.root();
    if (parent() == &root) root.raise_child(*this);
    bool was_shown = shown_;
    shown_ = true;
    dirty_style();
    // Sent on the change from hidden to shown, so a repeated show() still raises and refocuses but
    // sends no second event.
    if (!was_shown) dispatch_event("show");
    if (focus == FocusMode::document) {
        Element::focus(false);
    } else if (focus == FocusMode::automatic) {
        Element* target = find_autofocus(*this);
        // The found target can still refuse, for instance when its computed focus property is
        // none; the document then takes the focus itself.
        if (!target || !target->focus(false)) Element::focus(false);
    }
}

void Document::hide() {
    if (!shown_) return;
    shown_ = false;
    dirty_style();
    dispatch_event("hide");
    context().release_subtree(*this, true);
}

void Document::set_style_sheet(std::shared_ptr<const StyleSheet> sheet) {
    sheet_ = std::move(sheet);
    dirty_style();
}

void Document::close() {
    context().unload_document(*this);
}

void Document::override_values(ComputedValues& values) const {
    if (!shown_) values.visibility = Visibility::hidden;
}

} // namespace zanth::doc
