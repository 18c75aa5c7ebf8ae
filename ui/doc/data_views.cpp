/*
 * Carries values between a model and its elements in both directions. The model calls update() on
 * a view when it is new or a name it depends on is dirty, and the view evaluates its expressions
 * and sets the result on its element; ForView instead builds or removes whole elements. The two
 * controllers run on events: one writes to the model, which marks the variable dirty for the next
 * update, and the other calls a bound callback.
 */
#include "ui/doc/data_views.h"

#include "ui/doc/context.h"
#include "ui/doc/controls.h"
#include "ui/doc/data_model.h"
#include "ui/doc/document_builder.h"
#include "ui/doc/element.h"
#include "ui/doc/xml_parser.h"

#include <algorithm>

namespace zanth::doc {

ExpressionView::ExpressionView(Element& element, Target target, std::string name,
                               std::unique_ptr<DataExpression> expression)
    : DataView(element, target == Target::data_if ? 1 : 2), target_(target), name_(std::move(name)),
      expression_(std::move(expression)) {}

void ExpressionView::update(DataModel& model) {
    Value value = expression_->evaluate(model);
    Element& e = element();
    switch (target_) {
    case Target::attribute:
        e.set_attribute(name_, value.to_string());
        break;
    case Target::class_name:
        e.set_class(name_, value.to_bool());
        break;
    case Target::data_if:
        // The expression says when to show the element and the call takes when to hide it, hence
        // the negation.
        e.set_hidden_by(hidden_by::data_if, !value.to_bool());
        break;
    case Target::form_value:
        e.set_value(value.to_string());
        break;
    case Target::checked:
        if (auto* checkbox = dynamic_cast<InputCheckbox*>(&e)) checkbox->set_checked(value.to_bool());
        break;
    }
}

TextView::TextView(Element& text_node, std::vector<Part> parts)
    : DataView(text_node, 2), parts_(std::move(parts)) {
    // Names are gathered without repeats, so that the model lists this view once under each: parts
    // using a, then a and b, give a, b.
    for (const Part& part : parts_) {
        if (!part.expression) continue;
        for (const std::string& name : part.expression->dependencies())
            if (std::find(dependencies_.begin(), dependencies_.end(), name) == dependencies_.end())
                dependencies_.push_back(name);
    }
}

void TextView::update(DataModel& model) {
    std::string text;
    for (const Part& part : parts_)
        text += part.expression ? part.expression->evaluate(model).to_string() : part.literal;
    element().set_text(std::move(text));
}

ForView::ForView(Element& placeholder, const XmlNode& node, std::string source, AliasScope scope,
                 std::string item_name, std::string index_name, DataAddress array)
    : DataView(placeholder, 0), node_(&node), source_(std::move(source)), scope_(std::move(scope)),
      item_name_(std::move(item_name)), index_name_(std::move(index_name)), array_(std::move(array)) {
    // Reads the member, since the parameter has been moved from. The address must have at least
    // one entry.
    dependencies_.push_back(array_.front().name);
}

void ForView::update(DataModel& model) {
    Element& placeholder = element();
    Element* parent = placeholder.parent();
    if (!parent) return;
    int wanted = model.array_size(array_);
    // Copies are trimmed and added at the end only. Those that stay are not rebuilt, as each is
    // bound to an index rather than to a value: going from 3 items to 5 builds just indices 3 and
    // 4.
    while (static_cast<int>(copies_.size()) > wanted) {
        Element* last = copies_.back();
        copies_.pop_back();
        model.adjust_data_for_items(-1);
        parent->remove_child(*last);
    }
    BindScope scope{&model, source_, scope_};
    while (static_cast<int>(copies_.size()) < wanted) {
        // The copy is counted before it is built, so the cap holds across all data-for of the
        // model. A later update tries again, but the warning is logged once per view.
        if (!model.adjust_data_for_items(+1)) {
            if (!warned_)
                model.context().log(LogType::warning, source_ + ":" + std::to_string(node_->line) + ":" +
                                                          std::to_string(node_->column) +
                                                          ": data-for stops at " +
                                                          std::to_string(max_data_for_items) + " items");
            warned_ = true;
            break;
        }
        int index = static_cast<int>(copies_.size());
        DataAddress item = array_;
        item.push_back({std::string(), index});
        // Starts again from the outer aliases, or those of the previous copies would pile up.
        scope.aliases = scope_;
        scope.aliases.push_back({item_name_, item, false, 0});
        scope.aliases.push_back({index_name_, {}, true, index});
        auto copy = build_element(model.context(), *node_, scope);
        // The first copy follows the placeholder and the others follow the copy before, which
        // keeps array order.
        Element* anchor = copies_.empty() ? &placeholder : copies_.back();
        copies_.push_back(parent->insert_after(*anchor, std::move(copy)));
    }
}

void ForView::on_dead(DataModel& model) {
    // Gives this view's share of the cap back to the model; the elements themselves are not
    // removed here.
    model.adjust_data_for_items(-static_cast<int>(copies_.size()));
    copies_.clear();
}

void WriteBackController::process_event(Event& event) {
    if (&event.target() != event.current_element()) return;
    if (checked_) {
        auto* checkbox = dynamic_cast<InputCheckbox*>(&event.target());
        if (checkbox) model_->set_value(address_, Value(checkbox->checked()));
        return;
    }
    auto it = event.parameters().find("value");
    // An event without a "value" parameter leaves the variable as it is.
    if (it != event.parameters().end()) model_->set_value(address_, it->second);
}

void EventCallController::process_event(Event& event) {
    // Looked up by name at each event; if nothing is bound, the arguments are not evaluated.
    const DataEventFunc* callback = model_->event_callback(call_->callback);
    if (!callback) return;
    ValueList arguments;
    for (const auto& argument : call_->arguments) arguments.push_back(argument->evaluate(*model_));
    (*callback)(model_->handle(), event, arguments);
}

} // namespace zanth::doc
