// Fatal signals (bad memory access, bus error, illegal instruction, arithmetic fault, abort) routed
// to one crash handler that runs on an alternate signal stack, so that a stack overflow can still
// be reported.
#pragma once

namespace zanth::platform {

enum class FaultKind {
    AccessViolation,
    StackOverflow,
    Misaligned,
    InPageError,
    IllegalInstruction,
    PrivilegedInstruction,
    IntDivideByZero,
    FloatDivideByZero,
    OtherArithmetic,
    Abort,
};

struct Fault {
    int signal = 0;
    FaultKind kind = FaultKind::AccessViolation;
    // The data address touched for memory faults, the instruction for the others, null for an abort.
    const void* address = nullptr;
    // The interrupted thread's machine context (a ucontext_t) for the stack walk.
    void* context = nullptr;
};

// Runs inside the signal handler: it may only do what is safe there, and must not return.
using FaultHandler = void (*)(const Fault& fault);

// Installs `handler` for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT and gives the calling thread an
// alternate signal stack. A fault inside the handler enters it again (the signal is not blocked), so
// the handler can tell a second crash from the first. Returns false when the handlers could not be set.
bool install_fault_handler(FaultHandler handler);

// Gives the calling thread an alternate signal stack of its own, released when the thread ends.
// Threads without one still report faults, but not the overflow of their own stack.
void add_crash_stack_for_thread();

// Ends the process at once with `status`: no exit handlers, no destructors, no flushing.
[[noreturn]] void end_process_now(int status);

} // namespace zanth::platform
