// Stack walk and module lookup for crash reports, usable inside a signal handler: the unwinder
// runs in its local-only mode, which allocates nothing and takes no locks that a crash could hold.
#pragma once

#include <cstdint>

namespace zanth::platform {

struct StackFrame {
    uintptr_t ip = 0;
    // First instruction of the function holding `ip`, from its unwind entry; 0 without one.
    uintptr_t function_start = 0;
};

using FrameVisitor = void (*)(int index, const StackFrame& frame, void* user);

// Walks the stack from a signal's machine context (a ucontext_t), or from the caller when
// `signal_context` is null, visiting at most `max_frames` frames innermost first. Stops at an
// instruction pointer of 0 or where the unwinder finds no caller. Returns the frames visited.
int walk_stack(void* signal_context, int max_frames, FrameVisitor visit, void* user);

struct ModuleSpot {
    const char* path = nullptr; // as the loader knows it; owned by the loader
    uintptr_t base = 0;
};

// The loaded module that contains `ip`, without taking a reference on it.
bool module_of(uintptr_t ip, ModuleSpot& out);

} // namespace zanth::platform
