/*
 * Keeps the shared binding state behind one mutex and counts its changes in an atomic. Editors
 * change the state through a BindingsLock and then call bindings_changed; readers take copies, or
 * poll the revision without locking.
 */
#include "input/binding_state.h"

#include <atomic>

namespace zanth::input {

namespace {

// Both exist before main, made by the static initialisers.
std::mutex g_binding_lock;
std::atomic<std::uint64_t> g_revision{0};

BindingState& shared_state() {
    static BindingState state = [] {
        BindingState initial;
        fill_preset_xbox(initial.table);
        return initial;
    }();
    return state;
}

} // namespace

BindingsLock::BindingsLock() : guard_(g_binding_lock) {}

BindingState& BindingsLock::operator*() const {
    return shared_state();
}

BindingState* BindingsLock::operator->() const {
    return &shared_state();
}

// The unused parameter makes callers show that they hold a lock.
void bindings_changed(const BindingsLock&) {
    g_revision.fetch_add(1);
}

BindingSnapshot bindings_snapshot() {
    BindingsLock lock;
    // Reading the revision under the lock pairs it with the copied table.
    return BindingSnapshot{*lock, g_revision.load()};
}

void bindings_of(int input, BindingList& list) {
    if (input < 0 || input >= kInputCount) {
        list.clear();
        return;
    }
    BindingsLock lock;
    list = lock->table[input];
}

std::uint64_t bindings_revision() {
    return g_revision.load();
}

} // namespace zanth::input
