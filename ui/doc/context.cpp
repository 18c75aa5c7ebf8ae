#include "ui/doc/context.h"

#include "ui/doc/document.h"
#include "ui/doc/document_builder.h"
#include "ui/doc/engine.h"
#include "ui/doc/xml_parser.h"

#include <algorithm>

namespace zanth::doc {

namespace {

bool is_inside(const Element* element, const Element& subtree) {
    for (const Element* e = element; e; e = e->parent())
        if (e == &subtree) return true;
    return false;
}

void set_on_chain(Element* element, const std::string& pseudo_class, bool on) {
    for (Element* e = element; e; e = e->parent()) e->set_pseudo_class(pseudo_class, on);
}

} // namespace

Context::Context(Engine& engine, std::string name, Size2i dimensions)
    : engine_(&engine), name_(std::move(name)), dimensions_(dimensions),
      root_(std::make_unique<Element>(*this, "#root")) {
    focus_ = root_.get();
}

Context::~Context() {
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
    return static_cast<Document*>(root_->append_child(std::move(document)));
}

void Context::unload_document(Document& document) {
    if (document.parent() != root_.get()) return;
    if (dispatch_depth_ > 0) {
        if (std::find(pending_unloads_.begin(), pending_unloads_.end(), &document) == pending_unloads_.end())
            pending_unloads_.push_back(&document);
        return;
    }
    destroy_document(document);
}

void Context::unload_all_documents() {
    for (int i = document_count(); i-- > 0;) unload_document(*document(i));
}

void Context::destroy_document(Document& document) {
    pending_unloads_.erase(std::remove(pending_unloads_.begin(), pending_unloads_.end(), &document),
                           pending_unloads_.end());
    root_->remove_child(document);
}

void Context::leave_dispatch() {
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
    if (dispatch_depth_ > 0) {
        log(LogType::warning, "Context '" + name_ + "': update() from inside an event is ignored.");
        return;
    }
    flush_unloads();
    for (const auto& model : models_) model->update();
}

void Context::set_style_resolver(StyleResolver* resolver) {
    style_resolver_ = resolver;
    root_->dirty_style();
}

Element* Context::fallback_focus(const Element* excluded) const {
    for (int i = document_count(); i-- > 0;) {
        Document* candidate = document(i);
        if (candidate->is_shown() && (!excluded || !is_inside(candidate, *excluded))) return candidate;
    }
    return root_.get();
}

void Context::set_focus(Element* element, bool visible) {
    if (!element) element = root_.get();
    Element* old = focus_;
    if (old == element) {
        element->set_pseudo_class("focus-visible", visible && element != root_.get());
        return;
    }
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
    if (focus_ == element) element->dispatch_event("focus");
}

void Context::release_subtree(const Element& subtree, bool with_events) {
    if (destroying_) return;
    if (is_inside(focus_, subtree)) {
        Element* target = subtree.parent() ? subtree.owner_document() : nullptr;
        if (!target || is_inside(target, subtree) || !static_cast<Document*>(target)->is_shown())
            target = fallback_focus(&subtree);
        if (with_events) {
            set_focus(target, false);
        } else {
            focus_->set_pseudo_class("focus", false);
            focus_->set_pseudo_class("focus-visible", false);
            focus_ = target;
            if (target != root_.get()) target->set_pseudo_class("focus", true);
        }
    }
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

void Context::on_element_destroyed(const Element& element) {
    if (destroying_) return;
    if (focus_ == &element) focus_ = root_.get();
    if (hover_ == &element) hover_ = nullptr;
    if (active_ == &element) active_ = nullptr;
    if (last_click_ == &element) last_click_ = nullptr;
}

void Context::set_hover(Element* element) {
    if (element == hover_) return;
    Element* old = hover_;
    set_on_chain(old, "hover", false);
    set_on_chain(element, "hover", true);
    hover_ = element;
    if (old) old->dispatch_event("mouseout");
    if (hover_ && hover_ == element) element->dispatch_event("mouseover");
    std::string cursor = hover_ ? hover_->computed().cursor : std::string();
    if (cursor != cursor_) {
        cursor_ = cursor;
        system().set_mouse_cursor(cursor_);
    }
}

void Context::set_active(Element* element) {
    set_on_chain(active_, "active", false);
    active_ = element;
    set_on_chain(active_, "active", true);
}

} // namespace zanth::doc
