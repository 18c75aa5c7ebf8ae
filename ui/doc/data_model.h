// Data models: named sets of program variables and event callbacks that documents bind
// to, the handle through which the program marks variables dirty, and the constructor
// through which it binds them.
#pragma once

#include "ui/doc/data_variable.h"
#include "ui/doc/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zanth::doc {

class Context;
class DataView;
class Element;
class Event;
class ModelHandle;

using DataEventFunc = std::function<void(ModelHandle, Event&, const ValueList&)>;

class DataModel : public std::enable_shared_from_this<DataModel> {
public:
    DataModel(Context& context, std::string name);
    ~DataModel();
    DataModel(const DataModel&) = delete;
    DataModel& operator=(const DataModel&) = delete;

    const std::string& name() const { return name_; }
    Context& context() const { return *context_; }
    ModelHandle handle();

    // Binding; each logs and refuses a name that is taken.
    bool add_variable(const std::string& name, DataVariable variable);
    bool add_function(const std::string& name, DataGetFunc get, DataSetFunc set);
    bool add_event_callback(const std::string& name, DataEventFunc callback);
    bool has_variable(const std::string& name) const { return variables_.count(name) != 0; }
    const DataEventFunc* event_callback(const std::string& name) const;

    // Reading and writing through an address. During an update a getter runs at most once.
    DataVariable resolve(const DataAddress& address) const;
    bool get_value(const DataAddress& address, Value& out);
    int array_size(const DataAddress& address) const;
    // Writes the variable and marks its top-level name dirty.
    bool set_value(const DataAddress& address, const Value& value);

    void dirty_variable(const std::string& name);
    void dirty_all_variables();
    bool is_variable_dirty(const std::string& name) const;

    // Counts data-for copies against the model's cap; false when one more would pass it.
    bool adjust_data_for_items(int delta);

    void add_view(std::unique_ptr<DataView> view);
    void remove_views_of(const Element& element);
    // Evaluates the views that depend on dirty variables, and the new ones.
    void update();

private:
    void collect_pending(std::vector<DataView*>& pending, uint64_t stamp, bool everything);
    void compact_views();

    Context* context_;
    std::string name_;
    std::unordered_map<std::string, DataVariable> variables_;
    std::vector<std::unique_ptr<VariableDefinition>> functions_;
    std::unordered_map<std::string, DataEventFunc> event_callbacks_;
    std::unordered_set<std::string> dirty_;
    bool all_dirty_ = false;
    std::vector<std::unique_ptr<DataView>> views_;
    std::unordered_map<std::string, std::vector<DataView*>> views_by_variable_;
    std::unordered_map<const Element*, std::vector<DataView*>> views_by_element_;
    std::vector<DataView*> new_views_;
    bool has_dead_views_ = false;
    int data_for_items_ = 0;
    uint64_t update_stamp_ = 0;
    bool updating_ = false;
    std::unordered_map<std::string, Value> getter_cache_;
};

// The program's hold on a model; empty, or once the model's context is gone, it does nothing.
class ModelHandle {
public:
    ModelHandle() = default;
    explicit ModelHandle(std::weak_ptr<DataModel> model) : model_(std::move(model)) {}

    explicit operator bool() const { return !model_.expired(); }
    void dirty_variable(const std::string& name) const;
    void dirty_all_variables() const;
    bool is_variable_dirty(const std::string& name) const;
    DataModel* get() const { return model_.lock().get(); }

private:
    std::weak_ptr<DataModel> model_;
};

template <class T> class StructHandle;

// Binds variables, structures, arrays and event callbacks into a new model. An invalid
// constructor (a name that existed) refuses everything.
class DataModelConstructor {
public:
    DataModelConstructor() = default;
    DataModelConstructor(DataModel* model, DataTypeRegister* types, std::weak_ptr<DataModel> handle)
        : model_(model), types_(types), handle_(std::move(handle)) {}

    explicit operator bool() const { return model_ != nullptr; }
    ModelHandle model_handle() const { return ModelHandle(handle_); }

    // Binds a program variable of a scalar or registered type; it must outlive the model.
    template <class T> bool bind(const std::string& name, T* pointer) {
        if (!model_ || !pointer) return false;
        const VariableDefinition* definition = types_->find<T>();
        if (!definition) return refuse_unregistered(name);
        return model_->add_variable(name, DataVariable{definition, pointer});
    }
    // Binds a getter and an optional setter (without one the variable is read only).
    bool bind_func(const std::string& name, DataGetFunc get, DataSetFunc set = {}) {
        return model_ && model_->add_function(name, std::move(get), std::move(set));
    }
    bool bind_event_callback(const std::string& name, DataEventFunc callback) {
        return model_ && model_->add_event_callback(name, std::move(callback));
    }

    template <class T> StructHandle<T> register_struct();
    // Registers std::vector-like containers of a scalar or registered element type.
    template <class Container> bool register_array() {
        if (!model_) return false;
        if (types_->add_array<Container>()) return true;
        return refuse_array();
    }

private:
    bool refuse_unregistered(const std::string& name) const;
    bool refuse_array() const;
    void refuse_struct() const;
    void refuse_member(const std::string& name) const;

    template <class T> friend class StructHandle;

    DataModel* model_ = nullptr;
    DataTypeRegister* types_ = nullptr;
    std::weak_ptr<DataModel> handle_;
};

template <class T> class StructHandle {
public:
    StructHandle(const DataModelConstructor* constructor, StructDefinition* definition)
        : constructor_(constructor), definition_(definition) {}
    explicit operator bool() const { return definition_ != nullptr; }

    // Members of scalar or registered types; a name may appear once.
    template <class Member> StructHandle& register_member(const std::string& name, Member T::*member) {
        if (!definition_) return *this;
        const VariableDefinition* member_definition = constructor_->types_->template find<Member>();
        if (!member_definition || definition_->has_member(name)) {
            constructor_->refuse_member(name);
            return *this;
        }
        definition_->add_member(name, std::make_unique<MemberPointer<T, Member>>(member_definition, member));
        return *this;
    }

private:
    const DataModelConstructor* constructor_;
    StructDefinition* definition_;
};

template <class T> StructHandle<T> DataModelConstructor::register_struct() {
    if (!model_) return StructHandle<T>(this, nullptr);
    StructDefinition* definition = types_->add_struct<T>();
    if (!definition) refuse_struct();
    return StructHandle<T>(this, definition);
}

} // namespace zanth::doc
