/*
 * Lets an address step from a structure to one of its members, by a linear search over names, and
 * fills a new type register with the scalar definitions.
 */
#include "ui/doc/data_variable.h"

#include <cstdint>

namespace zanth::doc {

bool StructDefinition::has_member(const std::string& name) const {
    for (const auto& member : members_)
        if (member.first == name) return true;
    return false;
}

// Does not look for duplicates, and child() would find only the first, so callers ask has_member()
// before.
void StructDefinition::add_member(const std::string& name, std::unique_ptr<MemberAccessor> accessor) {
    members_.emplace_back(name, std::move(accessor));
}

DataVariable StructDefinition::child(void* object, const AddressEntry& entry) const {
    for (const auto& [name, accessor] : members_)
        if (name == entry.name) return {accessor->definition(), accessor->address(object)};
    return {};
}

DataTypeRegister::DataTypeRegister() {
    // Lookup is by exact type without conversion: a short finds nothing here, although int is
    // registered.
    types_.emplace(std::type_index(typeid(bool)), std::make_unique<ScalarDefinition<bool>>());
    types_.emplace(std::type_index(typeid(int)), std::make_unique<ScalarDefinition<int>>());
    types_.emplace(std::type_index(typeid(unsigned)), std::make_unique<ScalarDefinition<unsigned>>());
    types_.emplace(std::type_index(typeid(int64_t)), std::make_unique<ScalarDefinition<int64_t>>());
    types_.emplace(std::type_index(typeid(float)), std::make_unique<ScalarDefinition<float>>());
    types_.emplace(std::type_index(typeid(double)), std::make_unique<ScalarDefinition<double>>());
    types_.emplace(std::type_index(typeid(std::string)), std::make_unique<ScalarDefinition<std::string>>());
}

} // namespace zanth::doc
