/*
 * Turns a fatal fault into a crash report and an exit status. install readies what a report needs
 * (sorted code ranges, log path, clock, statistics) and registers on_fault last, so no fault
 * reaches the handler before they exist. on_fault fills a record, has write_report print it and
 * then ends the process.
 */
#include "app/crash_handler.h"

#include "app/crash_report.h"
#include "host/stats.h"
#include "platform/crash_clock.h"
#include "platform/crash_ranges.h"
#include "platform/crash_signals.h"

#include <cstdio>

namespace zanth::crash {

namespace {

// The 0 for other arithmetic faults has no name, so exception_name prints "exception" for it.
// Aborts skip this mapping: on_fault names them itself.
uint32_t code_of(platform::FaultKind kind) {
    using platform::FaultKind;
    switch (kind) {
    case FaultKind::AccessViolation:
        return code::access_violation;
    case FaultKind::StackOverflow:
        return code::stack_overflow;
    case FaultKind::Misaligned:
        return code::datatype_misalignment;
    case FaultKind::InPageError:
        return code::in_page_error;
    case FaultKind::IllegalInstruction:
        return code::illegal_instruction;
    case FaultKind::PrivilegedInstruction:
        return code::priv_instruction;
    case FaultKind::IntDivideByZero:
        return code::int_divide_by_zero;
    case FaultKind::FloatDivideByZero:
        return code::flt_divide_by_zero;
    case FaultKind::OtherArithmetic:
    case FaultKind::Abort:
        break;
    }
    return 0;
}

void on_fault(const platform::Fault& fault) {
    ReportRecord record;
    bool aborted = fault.kind == platform::FaultKind::Abort;
    record.name = aborted ? "SIGABRT" : exception_name(code_of(fault.kind));
    // The report pairs the exception name with the signal number, not with the value from code_of.
    record.code = fault.signal;
    record.address = fault.address;
    write_report(record, fault.context);
    // Signal 8 gives 128 + 8 = 136; an abort gives 150, not 128 + 6 = 134.
    platform::end_process_now(aborted ? kAbortStatus : kFaultStatusBase + fault.signal);
}

} // namespace

void install(const std::filesystem::path& settings_folder) {
    sort_code_ranges();
    set_report_path(settings_folder / "crash.log");
    platform::prepare_crash_clock();
    // The statistics live in a function-local static: create them now, not inside a signal handler.
    stats();
    if (!platform::install_fault_handler(on_fault)) {
        std::fprintf(stderr, "[zanth] the crash handler could not be installed; crashes are not reported\n");
    }
}

} // namespace zanth::crash
