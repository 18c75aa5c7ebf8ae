/*
 * Builds the record of an opened mod and answers lookups of its exports and events by name. The
 * two build functions turn the translator context's symbols into name tables, so they must run
 * after the context is filled and before find_export or find_event can see the mod's own names.
 * Those lookups also need code_handle, which turns the mod's own numbers into callable functions
 * and global event indices.
 */
#include "mods/mod_handle.h"

#include <algorithm>
#include <utility>

namespace vexil::mods {

ModHandle::ModHandle(const std::vector<ModContentType>& content_types, ModManifest manifest_in,
                     config::Config config_in, std::vector<std::size_t> game_indices,
                     std::vector<std::size_t> content, std::vector<std::uint8_t> thumbnail_in)
    : manifest(std::move(manifest_in)), config(std::move(config_in)),
      translator_context(std::make_unique<N64Vexil::Context>()), mod_content_types(std::move(content)),
      thumbnail(std::move(thumbnail_in)), mod_game_indices(std::move(game_indices)) {
    // Reads the member, since the parameter `content` has been moved from. A type number outside
    // the registered list counts as not toggleable.
    for (std::size_t type : mod_content_types) {
        if (type >= content_types.size() || !content_types[type].allow_runtime_toggle) {
            runtime_toggleable = false;
        }
    }
}

void ModHandle::build_export_table() {
    const N64Vexil::Context& context = *translator_context;
    for (std::size_t function : context.exported_funcs) {
        // An exported number past the function list is left out of the table, so looking it up by
        // name finds nothing.
        if (function < context.functions.size()) {
            exports_by_name.try_emplace(context.functions[function].name, function);
        }
    }
}

void ModHandle::build_event_table() {
    const std::vector<N64Vexil::EventSymbol>& events = translator_context->event_symbols;
    for (std::size_t i = 0; i < events.size(); ++i) {
        events_by_name.try_emplace(events[i].base.name, i);
    }
}

std::size_t ModHandle::event_count() const {
    return translator_context->event_symbols.size();
}

std::optional<FunctionRef> ModHandle::find_export(const std::string& name) const {
    if (const auto own = exports_by_name.find(name); own != exports_by_name.end()) {
        // An own export hides a native function of the same name even while there is no code
        // handle.
        if (code_handle == nullptr) return std::nullopt;
        return code_handle->get_function_ref(own->second);
    }
    if (const auto native = native_exports.find(name); native != native_exports.end()) {
        return native->second;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ModHandle::find_event(const std::string& name) const {
    const auto event = events_by_name.find(name);
    if (event == events_by_name.end() || code_handle == nullptr) return std::nullopt;
    // With a base index of 40, the mod's own event 2 becomes global event 42.
    return static_cast<std::uint32_t>(event->second) + code_handle->get_base_event_index();
}

bool ModHandle::supports_game(std::uint64_t game_index) const {
    return std::find(mod_game_indices.begin(), mod_game_indices.end(), game_index) != mod_game_indices.end();
}

} // namespace vexil::mods
