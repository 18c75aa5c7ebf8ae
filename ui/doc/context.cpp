/*
 * Keeps the tree of loaded documents under one root element and tracks which element has focus,
 * hover or the pressed state. Loading parses text into a node tree, builds a document from it,
 * gathers its linked style sheets and appends it to the root. The tracking pointers do not own
 * their elements, so a subtree that goes away has to be released from them. Freeing a document
 * waits while dispatch_depth_ is above zero, and update() then frees it, brings the data models up
 * to date and lays out, in that order.
 */
#include "ui/doc/context.h"

#include "ui/doc/document.h"
#include "ui/doc/document_builder.h"
#include "ui/doc/engine.h"
#include "ui/doc/layout.h"
#include "ui/doc/style_resolver.h"
#include "ui/doc/xml_parser.h"

#include <algorithm>

namespace zanth::doc {

namespace {

// The element itself counts as inside, and a null element is inside nothing, so callers can pass
// an unset hover_ or active_.
bool is_inside(const Element* element, const Element& subtree) {
    for (const Element* e = element; e; e = e->parent())
        if (e == &subtree) return true;
    return false;
}

// Walks from the element up to the root; a null element changes nothing.
void set_on_chain(Element* element, const std::string& pseudo_class, bool on) {
    for (Element* e = element; e; e = e->parent()) e->set_pseudo_class(pseudo_class, on);
}

} // namespace

Context::Context(Engine& engine, std::string name, Size2i dimensions)
    : engine_(&engine), name_(std::move(name)), dimensions_(dimensions),
      sheet_resolver_(
          std::make_unique<SheetStyleResolver>(engine.default_style_sheet(), engine.style_diagnostics())),
      style_resolver_(sheet_resolver_.get()) {
    // Made in the body because the root takes a reference to this context, whose members are all
    // initialised by now.
    root_ = std::make_unique<Element>(*this, "#root");
    focus_ = root_.get();
}

Context::~Context() {
    // Set before the tree goes, so that release_subtree and on_element_destroyed return at once
    // instead of looking for a new focus in a tree being torn down. The elements go before models_
    // drops its models.
    destroying_ = true;
    root_.reset();
    models_.clear();
}

SystemInterface& Context::system() const {
    return engine_->system();
}

void Context::log(LogType type, std::string_view message) const {
    system().log_message(type, message);
}

Document* Context::load_document(std::string_view text, const std::string& source, std::string* error) {
    XmlError failure;
    std::unique_ptr<XmlNode> tree = parse_xml(text, XmlLimits{}, failure);
    // A well-formed tree can still be refused here; both steps fill the same failure, so one
    // message such as "menu.rml:12:5: ..." serves both.
    if (tree && !check_rml(*tree, failure)) tree.reset();
    if (!tree) {
        std::string message = source + ":" + std::to_string(failure.line) + ":" +
                              std::to_string(failure.column) + ": " + failure.message;
        log(LogType::error, message);
        if (error) *error = message;
        return nullptr;
    }
    std::unique_ptr<Document> document =
        build_document(*this, std::shared_ptr<const XmlNode>(std::move(tree)), source);
    if (!document->style_sheets().empty()) {
        // All linked sheets are parsed into one StyleSheet in link order. One that cannot be read
        // is skipped with a warning, and the document still loads.
        auto sheet = std::make_shared<StyleSheet>();
        for (const std::string& href : document->style_sheets()) {
            std::string path = join_path(source, href);
            std::string sheet_text, failure_text;
            if (!engine_->files().read_file(path, sheet_text, failure_text)) {
                log(LogType::warning, source + ": cannot read style sheet " + path + ": " + failure_text);
                continue;
            }
            sheet->parse(sheet_text, path, engine_->style_diagnostics());
        }
        document->set_style_sheet(std::move(sheet));
    }
    return static_cast<Document*>(root_->append_child(std::move(document)));
}

Document* Context::load_document_file(const std::string& path, std::string* error) {
    std::string text, failure;
    if (!engine_->files().read_file(path, text, failure)) {
        std::string message = path + ": " + failure;
        log(LogType::error, message);
        if (error) *error = message;
        return nullptr;
    }
    return load_document(text, path, error);
}

void Context::set_dimensions(Size2i dimensions) {
    if (dimensions.width == dimensions_.width && dimensions.height == dimensions_.height) return;
    dimensions_ = dimensions;
    // Only the layout is redone: computed percentages stay percentages until they are resolved
    // against a base.
    layout_dirty_ = true;
}

void Context::set_dp_ratio(float ratio) {
    if (ratio == dp_ratio_) return;
    dp_ratio_ = ratio;
    root_->dirty_style();
    layout_dirty_ = true;
}

void Context::run_layout() {
    Layout(*this, engine_->fonts()).run();
    layout_dirty_ = false;
}

void Context::unload_document(Document& document) {
    // A document that is not directly under this root is ignored.
    if (document.parent() != root_.get()) return;
    if (dispatch_depth_ > 0) {
        // Asking twice during one dispatch queues the document once.
        if (std::find(pending_unloads_.begin(), pending_unloads_.end(), &document) == pending_unloads_.end())
            pending_unloads_.push_back(&document);
        return;
    }
    destroy_document(document);
}

void Context::unload_all_documents() {
    // Counts down so that removing a document does not shift the indices still to visit.
    for (int i = document_count(); i-- > 0;) unload_document(*document(i));
}

void Context::destroy_document(Document& document) {
    // The queue entry goes before the document does, so no freed pointer stays behind;
    // flush_unloads also relies on this to shrink its queue and end.
    pending_unloads_.erase(std::remove(pending_unloads_.begin(), pending_unloads_.end(), &document),
                           pending_unloads_.end());
    root_->remove_child(document);
}

void Context::leave_dispatch() {
    // Dispatches nest; only the end of the outermost one frees the waiting documents.
    if (--dispatch_depth_ == 0) flush_unloads();
}

void Context::flush_unloads() {
    while (!pending_unloads_.empty()) destroy_document(*pending_unloads_.back());
}

int Context::document_count() const {
    return root_->child_count();
}

Document* Context::document(int index) const {
    return dynamic_cast<Document*>(root_->child(index));
}

DataModelConstructor Context::create_data_model(const std::string& name) {
    if (find_data_model(name)) {
        log(LogType::error, "Data model name '" + name + "' already exists.");
        return {};
    }
    auto model = std::make_shared<DataModel>(*this, name);
    models_.push_back(model);
    return DataModelConstructor(model.get(), &types_, model);
}

ModelHandle Context::data_model(const std::string& name) const {
    for (const auto& model : models_)
        if (model->name() == name) return ModelHandle(model);
    return {};
}

DataModel* Context::find_data_model(const std::string& name) const {
    for (const auto& model : models_)
        if (model->name() == name) return model.get();
    return nullptr;
}

void Context::update() {
    // Going on would free queued documents while an event is still being dispatched.
    if (dispatch_depth_ > 0) {
        log(LogType::warning, "Context '" + name_ + "': update() from inside an event is ignored.");
        return;
    }
    flush_unloads();
    for (const auto& model : models_) model->update();
    if (layout_dirty_) run_layout();
}

void Context::set_style_resolver(StyleResolver* resolver) {
    style_resolver_ = resolver ? resolver : sheet_resolver_.get();
    root_->dirty_style();
}

Element* Context::fallback_focus(const Element* excluded) const {
    for (int i = document_count(); i-- > 0;) {
        Document* candidate = document(i);
        // Later documents lie on top, so the first shown one found from the end is the topmost.
        if (candidate->is_shown() && (!excluded || !is_inside(candidate, *excluded))) return candidate;
    }
    return root_.get();
}

void Context::set_focus(Element* element, bool visible) {
    if (!element) element = root_.get();
    Element* old = focus_;
    // Focusing the same element again sends no events and only updates whether the focus shows.
    // The root never gets the focus classes.
    if (old == element) {
        element->set_pseudo_class("focus-visible", visible && element != root_.get());
        return;
    }
    // Changed before the events go out, so a blur handler already sees the new focus.
    focus_ = element;
    if (element != root_.get()) {
        element->set_pseudo_class("focus", true);
        element->set_pseudo_class("focus-visible", visible);
    }
    if (old) {
        old->set_pseudo_class("focus", false);
        old->set_pseudo_class("focus-visible", false);
        old->dispatch_event("blur");
    }
    // A blur handler may have moved the focus on; the element then gets no focus event.
    if (focus_ == element) element->dispatch_event("focus");
}

// Needs the subtree still attached, since it reads the parent and the owner document to choose
// where focus goes.
void Context::release_subtree(const Element& subtree, bool with_events) {
    if (destroying_) return;
    if (is_inside(focus_, subtree)) {
        Element* target = subtree.parent() ? subtree.owner_document() : nullptr;
        // The owner document takes the focus unless it is hidden or itself part of the subtree, as
        // when a whole document leaves.
        if (!target || is_inside(target, subtree) || !static_cast<Document*>(target)->is_shown())
            target = fallback_focus(&subtree);
        if (with_events) {
            set_focus(target, false);
        } else {
            // The quiet path does by hand what set_focus does, without blur and focus events.
            focus_->set_pseudo_class("focus", false);
            focus_->set_pseudo_class("focus-visible", false);
            focus_ = target;
            if (target != root_.get()) target->set_pseudo_class("focus", true);
        }
    }
    // Hover and press are dropped without mouse events, and the whole chain of ancestors loses the
    // class too.
    if (is_inside(hover_, subtree)) {
        set_on_chain(hover_, "hover", false);
        hover_ = nullptr;
    }
    if (is_inside(active_, subtree)) {
        set_on_chain(active_, "active", false);
        active_ = nullptr;
    }
    if (is_inside(last_click_, subtree)) last_click_ = nullptr;
}

// Clears the raw pointers to a dying element without events or class changes. Focus falls back to
// the root rather than to null.
void Context::on_element_destroyed(const Element& element) {
    if (destroying_) return;
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), &element), overlays_.end());
    if (focus_ == &element) focus_ = root_.get();
    if (hover_ == &element) hover_ = nullptr;
    if (active_ == &element) active_ = nullptr;
    if (last_click_ == &element) last_click_ = nullptr;
}

void Context::set_hover(Element* element) {
    if (element == hover_) return;
    Element* old = hover_;
    // Cleared on the old chain first, then set on the new one, so ancestors shared by both end up
    // hovered. The opposite order would leave them without the class.
    set_on_chain(old, "hover", false);
    set_on_chain(element, "hover", true);
    hover_ = element;
    if (old) old->dispatch_event("mouseout");
    // The mouseout handler may have changed the hover, so it is checked again before mouseover is
    // sent.
    if (hover_ && hover_ == element) element->dispatch_event("mouseover");
    std::string cursor = hover_ ? hover_->computed().cursor : std::string();
    // The host is called only when the cursor name changes, not on each move between elements with
    // the same cursor.
    if (cursor != cursor_) {
        cursor_ = cursor;
        system().set_mouse_cursor(cursor_);
    }
}

void Context::set_active(Element* element) {
    // Same order as in set_hover, for the same shared ancestors; null just releases the press.
    set_on_chain(active_, "active", false);
    active_ = element;
    set_on_chain(active_, "active", true);
}

} // namespace zanth::doc
