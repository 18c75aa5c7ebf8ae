// The one binding table in force, with its layout name and base preset, guarded by the
// bindings lock: polling reads it on the main thread while the console and the menus
// change it from theirs.
#pragma once

#include "input/bindings.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace zanth::input {

struct BindingState {
    BindingTable table;                // the "zanth-xbox" preset at start-up
    std::string layout = "zanth-xbox"; // "zanth-xbox", "n64" or "custom"
    int base_preset = kPresetXbox;     // the preset a "custom" table was changed from
};

// Holds the bindings lock for its lifetime and gives access to the shared state. Hold it
// only for short copies and changes: never while taking another lock, and never while working
// on a file but for the preset's backup copy, which must see the file from before its change.
class BindingsLock {
public:
    BindingsLock();
    BindingsLock(const BindingsLock&) = delete;
    BindingsLock& operator=(const BindingsLock&) = delete;

    BindingState& operator*() const;
    BindingState* operator->() const;

private:
    std::lock_guard<std::mutex> guard_;
};

// The step every change of the table ends with, while the lock is still held: the
// bindings revision goes up by one.
void bindings_changed(const BindingsLock& lock);

// A copy of the shared state and the revision it was taken at, under the lock.
struct BindingSnapshot {
    BindingState state;
    std::uint64_t revision = 0;
};
BindingSnapshot bindings_snapshot();

// Replaces `list` with a copy of that input's list, under the lock; an input outside
// 0..17 gives an empty list.
void bindings_of(int input, BindingList& list);

// Starts at 0 and goes up by one at every change of the table; read without the lock.
std::uint64_t bindings_revision();

} // namespace zanth::input
