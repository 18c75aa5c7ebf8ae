// How the data models reach program values: one definition per bound type (scalars,
// registered structures and arrays, getter/setter pairs), and the register that holds them.
#pragma once

#include "ui/doc/value.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zanth::doc {

// One step of a variable's address: a member name, or an array index when name is empty.
struct AddressEntry {
    std::string name;
    int index = -1;
};
using DataAddress = std::vector<AddressEntry>;

class VariableDefinition;

// A definition together with the object it describes.
struct DataVariable {
    const VariableDefinition* definition = nullptr;
    void* object = nullptr;
    explicit operator bool() const { return definition != nullptr; }
};

class VariableDefinition {
public:
    enum class Kind { scalar, structure, array, function };
    explicit VariableDefinition(Kind kind) : kind_(kind) {}
    virtual ~VariableDefinition() = default;
    Kind kind() const { return kind_; }

    virtual bool get(void*, Value&) const { return false; }
    virtual bool set(void*, const Value&) const { return false; }
    virtual int size(void*) const { return 0; }
    virtual DataVariable child(void*, const AddressEntry&) const { return {}; }

private:
    Kind kind_;
};

template <class T> class ScalarDefinition final : public VariableDefinition {
public:
    ScalarDefinition() : VariableDefinition(Kind::scalar) {}
    bool get(void* object, Value& out) const override {
        out = Value(*static_cast<T*>(object));
        return true;
    }
    bool set(void* object, const Value& in) const override {
        *static_cast<T*>(object) = in.get<T>();
        return true;
    }
};

using DataGetFunc = std::function<void(Value&)>;
using DataSetFunc = std::function<void(const Value&)>;

// A variable made of a getter and an optional setter; it has no object.
class FunctionDefinition final : public VariableDefinition {
public:
    FunctionDefinition(DataGetFunc get, DataSetFunc set)
        : VariableDefinition(Kind::function), get_(std::move(get)), set_(std::move(set)) {}
    bool get(void*, Value& out) const override {
        if (!get_) return false;
        get_(out);
        return true;
    }
    bool set(void*, const Value& in) const override {
        if (!set_) return false;
        set_(in);
        return true;
    }

private:
    DataGetFunc get_;
    DataSetFunc set_;
};

class MemberAccessor {
public:
    explicit MemberAccessor(const VariableDefinition* definition) : definition_(definition) {}
    virtual ~MemberAccessor() = default;
    virtual void* address(void* object) const = 0;
    const VariableDefinition* definition() const { return definition_; }

private:
    const VariableDefinition* definition_;
};

template <class Object, class Member> class MemberPointer final : public MemberAccessor {
public:
    MemberPointer(const VariableDefinition* definition, Member Object::*member)
        : MemberAccessor(definition), member_(member) {}
    void* address(void* object) const override { return &(static_cast<Object*>(object)->*member_); }

private:
    Member Object::*member_;
};

class StructDefinition final : public VariableDefinition {
public:
    StructDefinition() : VariableDefinition(Kind::structure) {}
    bool has_member(const std::string& name) const;
    void add_member(const std::string& name, std::unique_ptr<MemberAccessor> accessor);
    DataVariable child(void* object, const AddressEntry& entry) const override;

private:
    std::vector<std::pair<std::string, std::unique_ptr<MemberAccessor>>> members_;
};

template <class Container> class ArrayDefinition final : public VariableDefinition {
public:
    explicit ArrayDefinition(const VariableDefinition* element)
        : VariableDefinition(Kind::array), element_(element) {}
    int size(void* object) const override {
        return static_cast<int>(static_cast<Container*>(object)->size());
    }
    DataVariable child(void* object, const AddressEntry& entry) const override {
        auto& container = *static_cast<Container*>(object);
        if (!entry.name.empty() || entry.index < 0 || static_cast<size_t>(entry.index) >= container.size())
            return {};
        return {element_, &container[static_cast<size_t>(entry.index)]};
    }

private:
    const VariableDefinition* element_;
};

// The types a context's models can bind: the scalars bool, int, unsigned, int64_t, float,
// double and std::string from the start, structures and arrays once registered.
class DataTypeRegister {
public:
    DataTypeRegister();

    template <class T> const VariableDefinition* find() const {
        auto it = types_.find(std::type_index(typeid(T)));
        return it == types_.end() ? nullptr : it->second.get();
    }

    // Null when the type is registered already.
    template <class T> StructDefinition* add_struct() {
        if (find<T>()) return nullptr;
        auto definition = std::make_unique<StructDefinition>();
        StructDefinition* raw = definition.get();
        types_.emplace(std::type_index(typeid(T)), std::move(definition));
        return raw;
    }

    // False when the container is registered already or its element type is not.
    template <class Container> bool add_array() {
        const VariableDefinition* element = find<typename Container::value_type>();
        if (!element || find<Container>()) return false;
        types_.emplace(std::type_index(typeid(Container)),
                       std::make_unique<ArrayDefinition<Container>>(element));
        return true;
    }

private:
    std::unordered_map<std::type_index, std::unique_ptr<VariableDefinition>> types_;
};

} // namespace zanth::doc
