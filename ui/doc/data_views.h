// What a binding attribute makes of an element: views that show variables (text,
// attributes, classes, data-if, form values, data-for copies) and controllers that write
// them back or call event callbacks.
#pragma once

#include "ui/doc/data_expression.h"
#include "ui/doc/event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zanth::doc {

class Context;
class DataModel;
class Element;
struct XmlNode;

class DataView {
public:
    // Views of a lower rank run first among views at one depth: data-for, then data-if.
    DataView(Element& element, int rank) : element_(&element), rank_(rank) {}
    virtual ~DataView() = default;
    Element& element() const { return *element_; }
    int rank() const { return rank_; }
    virtual const std::vector<std::string>& dependencies() const = 0;
    virtual void update(DataModel& model) = 0;
    // The element went away; the view will be dropped.
    virtual void on_dead(DataModel&) {}

    bool alive = true;
    uint64_t stamp = 0;

private:
    Element* element_;
    int rank_;
};

// One view per expression: what it does with the value.
class ExpressionView : public DataView {
public:
    enum class Target { attribute, class_name, data_if, form_value, checked };
    ExpressionView(Element& element, Target target, std::string name,
                   std::unique_ptr<DataExpression> expression);
    const std::vector<std::string>& dependencies() const override { return expression_->dependencies(); }
    void update(DataModel& model) override;

private:
    Target target_;
    std::string name_;
    std::unique_ptr<DataExpression> expression_;
};

// A text node with {{ }} parts.
class TextView : public DataView {
public:
    struct Part {
        std::string literal;
        std::unique_ptr<DataExpression> expression;
    };
    TextView(Element& text_node, std::vector<Part> parts);
    const std::vector<std::string>& dependencies() const override { return dependencies_; }
    void update(DataModel& model) override;

private:
    std::vector<Part> parts_;
    std::vector<std::string> dependencies_;
};

// data-for: one copy of the template node per array item, after a hidden placeholder.
class ForView : public DataView {
public:
    ForView(Element& placeholder, const XmlNode& node, std::string source, AliasScope scope,
            std::string item_name, std::string index_name, DataAddress array);
    const std::vector<std::string>& dependencies() const override { return dependencies_; }
    void update(DataModel& model) override;
    void on_dead(DataModel& model) override;

private:
    const XmlNode* node_;
    std::string source_;
    AliasScope scope_;
    std::string item_name_;
    std::string index_name_;
    DataAddress array_;
    std::vector<std::string> dependencies_;
    std::vector<Element*> copies_;
    bool warned_ = false;
};

// data-value and data-checked: a "change" aimed at the element writes the variable.
class WriteBackController : public EventListener {
public:
    WriteBackController(DataModel& model, DataAddress address, bool checked)
        : model_(&model), address_(std::move(address)), checked_(checked) {}
    void process_event(Event& event) override;

private:
    DataModel* model_;
    DataAddress address_;
    bool checked_;
};

// data-event-*: calls the model's callback with the evaluated arguments.
class EventCallController : public EventListener {
public:
    EventCallController(DataModel& model, std::unique_ptr<DataEventCall> call)
        : model_(&model), call_(std::move(call)) {}
    void process_event(Event& event) override;

private:
    DataModel* model_;
    std::unique_ptr<DataEventCall> call_;
};

// Most copies that all data-for of one model may build together.
inline constexpr int max_data_for_items = 4096;

} // namespace zanth::doc
