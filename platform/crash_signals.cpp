/*
 * Turns a fatal signal into a Fault and passes it to the one installed handler, on the thread that
 * received the signal. The signal actions hold for the whole process, but an alternate stack
 * belongs to a single thread, so threads other than the installing one must call
 * add_crash_stack_for_thread() themselves.
 */
#include "platform/crash_signals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace zanth::platform {

namespace {

// Room for the stack walk and the report's fixed buffers, with slack for sanitizer builds.
constexpr size_t kSignalStackSize = 256 * 1024;
// A memory fault this close to the stack pointer is the stack running into its guard page.
constexpr uintptr_t kOverflowReach = 64 * 1024;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<FaultHandler> installed_handler{nullptr};

// Owns one thread's alternate signal stack. If the mapping or sigaltstack() fails, `memory_` stays
// null, the thread goes on without the stack and the destructor has nothing to undo.
class ThreadSignalStack {
public:
    ThreadSignalStack() {
        long page = sysconf(_SC_PAGESIZE);
        page_ = page > 0 ? static_cast<size_t>(page) : 4096;
        // One guard page below the stack turns an overflow of the handler itself into a fault.
        void* mem = mmap(nullptr, kSignalStackSize + page_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) return;
        mprotect(mem, page_, PROT_NONE);
        stack_t st{};
        // The usable stack starts above the guard page; the mapping is one page larger, so the
        // handler still gets the full size.
        st.ss_sp = static_cast<char*>(mem) + page_;
        st.ss_size = kSignalStackSize;
        st.ss_flags = 0;
        if (sigaltstack(&st, nullptr) != 0) {
            munmap(mem, kSignalStackSize + page_);
            return;
        }
        memory_ = mem;
    }

    ~ThreadSignalStack() {
        if (memory_ == nullptr) return;
        // The stack is disabled before it is unmapped, or a signal in between would be delivered
        // onto memory that is gone.
        stack_t st{};
        st.ss_flags = SS_DISABLE;
        sigaltstack(&st, nullptr);
        munmap(memory_, kSignalStackSize + page_);
    }

    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    void* memory_ = nullptr;
    size_t page_ = 4096;
};

FaultKind kind_of(int sig, const siginfo_t* info, const ucontext_t* uc) {
    switch (sig) {
    case SIGSEGV: {
        auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
        auto sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Subtracting the smaller from the larger keeps the unsigned result from wrapping. With sp
        // at 0x10000000, a fault at 0x0FFFFFF8 is 8 bytes away and counts as a stack overflow,
        // while a null access is far beyond the reach.
        uintptr_t distance = addr > sp ? addr - sp : sp - addr;
        return distance <= kOverflowReach ? FaultKind::StackOverflow : FaultKind::AccessViolation;
    }
    case SIGBUS:
        return info->si_code == BUS_ADRALN ? FaultKind::Misaligned : FaultKind::InPageError;
    case SIGILL:
        return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? FaultKind::PrivilegedInstruction
                                                                          : FaultKind::IllegalInstruction;
    case SIGFPE:
        if (info->si_code == FPE_INTDIV) return FaultKind::IntDivideByZero;
        if (info->si_code == FPE_FLTDIV) return FaultKind::FloatDivideByZero;
        return FaultKind::OtherArithmetic;
    default:
        return FaultKind::Abort;
    }
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    Fault fault;
    fault.signal = sig;
    fault.kind = kind_of(sig, info, uc);
    // For an abort, si_addr carries no fault address: its storage in siginfo_t is shared with
    // fields about the sender.
    fault.address = sig == SIGABRT ? nullptr : info->si_addr;
    fault.context = context;
    FaultHandler handler = installed_handler.load();
    if (handler != nullptr) handler(fault);
    // A handler must not return; should one do so, end as a shell reports death by this signal.
    end_process_now(128 + sig);
}

} // namespace

bool install_fault_handler(FaultHandler handler) {
    // Stored before any signal is registered, so a fault during the loop below already finds the
    // handler.
    installed_handler.store(handler);
    add_crash_stack_for_thread();
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // sigaction() stands left of `&&`, so one failure does not keep the remaining signals from
    // being registered.
    for (int sig : kFatalSignals) ok = sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

void add_crash_stack_for_thread() {
    // Constructed on a thread's first call only; later calls on that thread map nothing more.
    thread_local ThreadSignalStack stack;
}

void end_process_now(int status) {
    _exit(status);
}

} // namespace zanth::platform
