/*
 * Walks a call stack with libunwind, from a signal's saved context or from the caller's own
 * position, and hands each frame to a visitor. Separately, module_of() maps an address to the
 * loaded file around it. UNW_LOCAL_ONLY must precede the libunwind.h include, where it selects
 * unwinding limited to this process.
 */
#define UNW_LOCAL_ONLY
#include "platform/crash_stack.h"

#include <cstring>
#include <dlfcn.h>
#include <libunwind.h>
#include <ucontext.h>

namespace zanth::platform {

namespace {

int walk_from(unw_cursor_t& cursor, int max_frames, FrameVisitor visit, void* user) {
    int count = 0;
    while (count < max_frames) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
        StackFrame frame;
        frame.ip = ip;
        unw_proc_info_t info;
        std::memset(&info, 0, sizeof info);
        // Without unwind data for the address, `function_start` keeps its default and the frame is
        // still visited.
        if (unw_get_proc_info(&cursor, &info) == 0) frame.function_start = info.start_ip;
        visit(count, frame, user);
        ++count;
        // Zero means the last frame and a negative value an error; frames already visited count
        // either way.
        if (unw_step(&cursor) <= 0) break;
    }
    return count;
}

} // namespace

int walk_stack(void* signal_context, int max_frames, FrameVisitor visit, void* user) {
    unw_cursor_t cursor;
    unw_context_t context;
    if (signal_context != nullptr) {
        // On x86-64 the unwinder's context is the kernel's ucontext_t; walk a copy of it.
        static_assert(sizeof(unw_context_t) == sizeof(ucontext_t));
        std::memcpy(&context, signal_context, sizeof context);
        // The flag marks the first address as the interrupted instruction itself, not a return
        // address.
        if (unw_init_local2(&cursor, &context, UNW_INIT_SIGNAL_FRAME) != 0) return 0;
    } else {
        if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0) return 0;
    }
    return walk_from(cursor, max_frames, visit, user);
}

bool module_of(uintptr_t ip, ModuleSpot& out) {
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    // On failure `out` is left untouched.
    if (dladdr(reinterpret_cast<void*>(ip), &info) == 0 || info.dli_fname == nullptr) return false;
    out.path = info.dli_fname;
    out.base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    return true;
}

} // namespace zanth::platform
