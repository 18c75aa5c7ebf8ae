/*
 * Keeps three name tables behind one mutex: plain exports, exports that take a mod number, and
 * base event indices. Registration inserts only names that are not there yet, and lookups copy the
 * value out under the lock, so no caller holds a reference into a table. A name may stand in both
 * export tables, since each is searched on its own.
 */
#include "runtime/mod_exports.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace vexil::overlays {

namespace {

// Filled at the runtime's start and while mods load; the lock only keeps late readers safe.
struct Exports {
    std::mutex mutex;
    std::unordered_map<std::string, vexil_host_function_t> plain;
    std::unordered_map<std::string, ModIdFunction> with_mod_id;
    std::unordered_map<std::string, std::uint32_t> base_events;
    // Indices handed out: a name listed twice keeps its first index but still takes a place.
    std::uint32_t base_event_count = 0;
};

// Allocated once and never deleted, so a call made during static destruction still finds a live
// mutex and live tables.
Exports& exports() {
    static Exports& instance = *new Exports;
    return instance;
}

// Needs a map whose values are pointers, because a missing name is reported as null. The caller
// holds the lock.
template <typename Map> typename Map::mapped_type find_in(const Map& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

} // namespace

void add_export(const std::string& name, vexil_host_function_t function) {
    std::lock_guard lock(exports().mutex);
    exports().plain.try_emplace(name, function);
}

void add_export_with_mod_id(const std::string& name, ModIdFunction function) {
    std::lock_guard lock(exports().mutex);
    exports().with_mod_id.try_emplace(name, function);
}

vexil_host_function_t find_export(const std::string& name) {
    std::lock_guard lock(exports().mutex);
    return find_in(exports().plain, name);
}

ModIdFunction find_export_with_mod_id(const std::string& name) {
    std::lock_guard lock(exports().mutex);
    return find_in(exports().with_mod_id, name);
}

void register_base_events(const char* const* names) {
    std::lock_guard lock(exports().mutex);
    std::uint32_t index = 0;
    // The list {"a", "b", "a"} gives a = 0 and b = 1, and leaves index at 3.
    for (; names[index] != nullptr; ++index) exports().base_events.try_emplace(names[index], index);
    // The maximum keeps a shorter list registered later from lowering the count.
    exports().base_event_count = std::max(exports().base_event_count, index);
}

std::int32_t find_base_event(const std::string& name) {
    std::lock_guard lock(exports().mutex);
    const auto found = exports().base_events.find(name);
    return found == exports().base_events.end() ? -1 : static_cast<std::int32_t>(found->second);
}

std::uint32_t get_base_event_index() {
    std::lock_guard lock(exports().mutex);
    return exports().base_event_count;
}

} // namespace vexil::overlays
