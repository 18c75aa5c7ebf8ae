#include "mods/mod_hooks.h"

#include "mods/mod_callbacks.h"
#include "mods/mod_tables_guard.h"
#include "runtime/error_handling.h"

#include <cstdio>
#include <deque>
#include <vector>

namespace vexil::mods {

namespace {

struct HookSlot {
    std::vector<ModCallback> hooks;
    bool at_return = false;
};

std::vector<HookSlot> hook_slot_table;
// One copy per run_hook in progress on this thread, the innermost last. A deque, so that a nested
// run_hook adding its copy leaves the outer copies where they are.
thread_local std::deque<vexil_context> saved_contexts;

} // namespace

void resize_hook_slots(std::size_t count) {
    assert_no_guest_threads();
    hook_slot_table.resize(count);
}

void set_hook_slot_return(std::size_t slot, bool at_return) {
    assert_no_guest_threads();
    if (slot < hook_slot_table.size()) hook_slot_table[slot].at_return = at_return;
}

void add_hook(std::size_t slot, std::uint64_t mod_index, FunctionRef function) {
    assert_no_guest_threads();
    if (slot < hook_slot_table.size() && function.function != nullptr) {
        hook_slot_table[slot].hooks.push_back({mod_index, function});
    }
}

void sort_hooks(const ModManager& manager) {
    assert_no_guest_threads();
    for (HookSlot& slot : hook_slot_table) sort_by_load_order(slot.hooks, manager, slot.at_return);
}

void clear_hooks() {
    assert_no_guest_threads();
    hook_slot_table.clear();
}

std::size_t hook_slot_count() {
    return hook_slot_table.size();
}

bool hook_slot_has_hooks(std::size_t slot) {
    return slot < hook_slot_table.size() && !hook_slot_table[slot].hooks.empty();
}

void run_hook(std::uint8_t* rdram, vexil_context* ctx, std::uint64_t slot) {
    if (slot >= hook_slot_table.size()) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n",
                    static_cast<std::size_t>(slot), hook_slot_table.size());
        std::fflush(stdout);
        drovik::error_handling::message_box("Encountered an error with loaded mods: hook slot out of bounds");
        drovik::error_handling::exit_with_status("libvexil/src/mod_hooks", __LINE__, "run_hook", 1);
    }
    // A translated replacement calls its slots on every entry and return: an empty slot costs no copy.
    if (hook_slot_table[slot].hooks.empty()) return;
    saved_contexts.push_back(*ctx);
    run_from(hook_slot_table[slot].hooks, rdram, ctx, saved_contexts.back());
    saved_contexts.pop_back();
}

const vexil_context* saved_hook_context() {
    return saved_contexts.empty() ? nullptr : &saved_contexts.back();
}

} // namespace vexil::mods
