/*
 * Appends link entries to the module's tables, where an entry's position in its vector is the
 * index that name maps and relocations refer to, so reordering a vector would break them.
 */
#include "translator/context.h"

namespace N64Vexil {

void Context::add_import(std::string name, std::size_t dependency_index) {
    // The caller keeps the index in range; an index past the maps still must not write out of bounds.
    if (dependency_index < dependency_imports_by_name.size()) {
        // The size before the push is the new entry's index; a repeated name then maps to the
        // newest import, while the older entry stays.
        dependency_imports_by_name[dependency_index][name] = import_symbols.size();
    }
    import_symbols.push_back({ReferenceSymbol{std::move(name), section_import, 0, true}, dependency_index});
}

bool Context::add_dependency_event(std::string name, std::size_t dependency_index, std::size_t& out_index) {
    if (dependency_index >= dependencies_by_name.size() ||
        dependency_index >= dependency_events_by_name.size()) {
        return false;
    }
    auto& by_name = dependency_events_by_name[dependency_index];
    if (auto it = by_name.find(name); it != by_name.end()) {
        out_index = it->second;
        return true;
    }
    out_index = dependency_events.size();
    // The key is copied here, before the push below moves the name away.
    by_name.emplace(name, out_index);
    dependency_events.push_back({dependency_index, std::move(name)});
    return true;
}

bool Context::add_callback(std::size_t dependency_event_index, std::size_t function_index) {
    callbacks.push_back({function_index, dependency_event_index});
    return true;
}

void Context::add_event(std::string name) {
    // With two events present, the new one gets index 2.
    reference_symbols_by_name[name] = SymbolLocator{section_event, event_symbols.size()};
    event_symbols.push_back({ReferenceSymbol{std::move(name), section_event, 0, true}});
}

} // namespace N64Vexil
