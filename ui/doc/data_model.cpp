/*
 * Keeps the views on a model's variables current. Marking a variable dirty only records its name;
 * update() collects the views listed under those names together with the new ones, runs them from
 * the shallowest element down, and repeats while that brings in more. views_ owns the views and
 * the other lists hold bare pointers, so a dead view is only marked at first and is erased by
 * compact_views() once the rounds are over.
 */
#include "ui/doc/data_model.h"

#include "ui/doc/context.h"
#include "ui/doc/data_views.h"
#include "ui/doc/element.h"

#include <algorithm>

namespace zanth::doc {

DataModel::DataModel(Context& context, std::string name) : context_(&context), name_(std::move(name)) {}

// Defined here because destroying views_ needs the complete DataView, which the header only
// declares.
DataModel::~DataModel() = default;

ModelHandle DataModel::handle() {
    return ModelHandle(weak_from_this());
}

bool DataModel::add_variable(const std::string& name, DataVariable variable) {
    if (name.empty() || variables_.count(name)) {
        context_->log(LogType::error,
                      "Data model '" + name_ + "' already has a variable named '" + name + "'.");
        return false;
    }
    variables_.emplace(name, variable);
    return true;
}

bool DataModel::add_function(const std::string& name, DataGetFunc get, DataSetFunc set) {
    if (!get) {
        context_->log(LogType::error, "Variable '" + name + "' of data model '" + name_ + "' has no getter.");
        return false;
    }
    // The variable keeps a bare pointer to the definition, so functions_ must own it as long as
    // the model lives. If the name is refused, the unique_ptr frees it.
    auto definition = std::make_unique<FunctionDefinition>(std::move(get), std::move(set));
    if (!add_variable(name, DataVariable{definition.get(), nullptr})) return false;
    functions_.push_back(std::move(definition));
    return true;
}

bool DataModel::add_event_callback(const std::string& name, DataEventFunc callback) {
    if (name.empty() || !callback || event_callbacks_.count(name)) {
        context_->log(LogType::error,
                      "Data model '" + name_ + "' cannot take event callback '" + name + "'.");
        return false;
    }
    event_callbacks_.emplace(name, std::move(callback));
    return true;
}

const DataEventFunc* DataModel::event_callback(const std::string& name) const {
    auto it = event_callbacks_.find(name);
    return it == event_callbacks_.end() ? nullptr : &it->second;
}

DataVariable DataModel::resolve(const DataAddress& address) const {
    if (address.empty()) return {};
    auto it = variables_.find(address.front().name);
    if (it == variables_.end()) return {};
    DataVariable variable = it->second;
    // The first entry names the variable and the rest step inward: for items[2].name, child() is
    // asked for index 2, then for name. A failed step gives an empty variable, which ends the loop
    // and is returned.
    for (size_t i = 1; i < address.size() && variable; ++i)
        variable = variable.definition->child(variable.object, address[i]);
    return variable;
}

int DataModel::array_size(const DataAddress& address) const {
    DataVariable variable = resolve(address);
    // A missing variable counts as an empty array, so a data-for over it drops its copies.
    if (!variable || variable.definition->kind() != VariableDefinition::Kind::array) return 0;
    return variable.definition->size(variable.object);
}

bool DataModel::get_value(const DataAddress& address, Value& out) {
    out = Value();
    if (address.empty()) return false;
    // "size" after an array is its length.
    if (address.size() > 1 && address.back().name == "size") {
        // With three items, items.size gives 3. If no array stands before "size", the full address
        // is resolved below, so a structure may have a member of that name.
        DataAddress array(address.begin(), address.end() - 1);
        DataVariable variable = resolve(array);
        if (variable && variable.definition->kind() == VariableDefinition::Kind::array) {
            out = Value(variable.definition->size(variable.object));
            return true;
        }
    }
    DataVariable variable = resolve(address);
    if (!variable) return false;
    if (variable.definition->kind() != VariableDefinition::Kind::function)
        return variable.definition->get(variable.object, out);
    // Outside an update the getter is called afresh, as a cached value could be stale. The
    // top-level name is enough as key, since a function variable has no children.
    if (!updating_) return variable.definition->get(variable.object, out);
    const std::string& name = address.front().name;
    auto cached = getter_cache_.find(name);
    if (cached != getter_cache_.end()) {
        out = cached->second;
        return true;
    }
    bool ok = variable.definition->get(variable.object, out);
    getter_cache_.emplace(name, out);
    return ok;
}

bool DataModel::set_value(const DataAddress& address, const Value& value) {
    DataVariable variable = resolve(address);
    if (!variable || !variable.definition->set(variable.object, value)) return false;
    // Views are listed by top-level name, so writing items[2].name marks items. A refused write,
    // such as one to a variable without a setter, marks nothing.
    dirty_variable(address.front().name);
    return true;
}

void DataModel::dirty_variable(const std::string& name) {
    dirty_.insert(name);
}

void DataModel::dirty_all_variables() {
    all_dirty_ = true;
}

bool DataModel::is_variable_dirty(const std::string& name) const {
    return all_dirty_ || dirty_.count(name) != 0;
}

bool DataModel::adjust_data_for_items(int delta) {
    // Only growth is checked. With 4096 counted, +1 would make 4097 and is refused with the count
    // unchanged.
    if (delta > 0 && data_for_items_ + delta > max_data_for_items) return false;
    data_for_items_ = std::max(0, data_for_items_ + delta);
    return true;
}

void DataModel::add_view(std::unique_ptr<DataView> view) {
    DataView* raw = view.get();
    views_.push_back(std::move(view));
    // A view without dependencies enters no list here; it runs when new or when everything is
    // dirty.
    for (const std::string& name : raw->dependencies()) views_by_variable_[name].push_back(raw);
    views_by_element_[&raw->element()].push_back(raw);
    new_views_.push_back(raw);
    raw->element().set_data_model(this);
}

void DataModel::remove_views_of(const Element& element) {
    auto found = views_by_element_.find(&element);
    if (found == views_by_element_.end()) return;
    std::vector<DataView*> views = std::move(found->second);
    views_by_element_.erase(found);
    for (DataView* view : views) {
        // The view is only marked, because a running update may still hold a pointer to it.
        view->alive = false;
        view->on_dead(*this);
    }
    has_dead_views_ = true;
}

void DataModel::collect_pending(std::vector<DataView*>& pending, uint64_t stamp, bool everything) {
    auto take = [&](DataView* view) {
        // The stamp lets a view in once per update, even if it depends on two dirty names or a
        // later round meets it again.
        if (!view->alive || view->stamp == stamp) return;
        view->stamp = stamp;
        pending.push_back(view);
    };
    std::vector<DataView*> fresh = std::move(new_views_);
    new_views_.clear();
    for (DataView* view : fresh) take(view);
    if (everything) {
        for (const auto& view : views_) take(view.get());
        return;
    }
    for (const std::string& name : dirty_) {
        auto it = views_by_variable_.find(name);
        if (it == views_by_variable_.end()) continue;
        for (DataView* view : it->second) take(view);
    }
}

void DataModel::update() {
    if (updating_) return;
    updating_ = true;
    uint64_t stamp = ++update_stamp_;
    getter_cache_.clear();
    std::vector<DataView*> pending;
    collect_pending(pending, stamp, all_dirty_);
    // Cleared before the views run, so a name that one of them dirties is kept for the next
    // update.
    dirty_.clear();
    all_dirty_ = false;
    // Copies made by data-for bring new views; they run in the same update.
    while (!pending.empty()) {
        std::vector<std::pair<std::pair<int, int>, DataView*>> ordered;
        ordered.reserve(pending.size());
        for (DataView* view : pending) ordered.push_back({{view->element().depth(), view->rank()}, view});
        // Parents go before their descendants: depth 2 with rank 2 comes before depth 3 with rank
        // 0. A view may thus remove copies before the views inside them run, which is why alive is
        // read again for each entry.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : ordered)
            if (entry.second->alive) entry.second->update(*this);
        pending.clear();
        collect_pending(pending, stamp, false);
    }
    getter_cache_.clear();
    updating_ = false;
    if (has_dead_views_) compact_views();
}

void DataModel::compact_views() {
    // Bare pointers go before views_, since the tests read alive through them and would otherwise
    // touch freed views. views_by_element_ needs no pass, as remove_views_of() erased the entry
    // already.
    has_dead_views_ = false;
    for (auto& [name, list] : views_by_variable_)
        list.erase(std::remove_if(list.begin(), list.end(), [](DataView* v) { return !v->alive; }),
                   list.end());
    new_views_.erase(
        std::remove_if(new_views_.begin(), new_views_.end(), [](DataView* v) { return !v->alive; }),
        new_views_.end());
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](const auto& v) { return !v->alive; }),
                 views_.end());
}

void ModelHandle::dirty_variable(const std::string& name) const {
    if (auto model = model_.lock()) model->dirty_variable(name);
}

void ModelHandle::dirty_all_variables() const {
    if (auto model = model_.lock()) model->dirty_all_variables();
}

bool ModelHandle::is_variable_dirty(const std::string& name) const {
    auto model = model_.lock();
    return model && model->is_variable_dirty(name);
}

bool DataModelConstructor::refuse_unregistered(const std::string& name) const {
    model_->context().log(LogType::error, "Variable '" + name + "' of data model '" + model_->name() +
                                              "' has a type that is not registered.");
    return false;
}

bool DataModelConstructor::refuse_array() const {
    model_->context().log(LogType::error, "Data model '" + model_->name() +
                                              "': an array type is registered already or its items are not.");
    return false;
}

void DataModelConstructor::refuse_struct() const {
    // register_struct() still hands out a StructHandle after this; its null definition makes
    // register_member() do nothing.
    model_->context().log(LogType::error,
                          "Data model '" + model_->name() + "': the structure type is registered already.");
}

void DataModelConstructor::refuse_member(const std::string& name) const {
    // The handle stays usable, so later members in the chain are still registered.
    model_->context().log(LogType::error, "Data model '" + model_->name() + "': member '" + name +
                                              "' is a duplicate or has a type that is not registered.");
}

} // namespace zanth::doc
