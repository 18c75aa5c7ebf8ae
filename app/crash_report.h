// The crash report: one block of lines appended to the settings folder's "crash.log" and copied to
// standard error, naming the game functions on the crashed stack by their console addresses.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zanth::crash {

// Fault codes as reports name them.
namespace code {
constexpr uint32_t datatype_misalignment = 0x80000002;
constexpr uint32_t breakpoint = 0x80000003;
constexpr uint32_t access_violation = 0xC0000005;
constexpr uint32_t in_page_error = 0xC0000006;
constexpr uint32_t illegal_instruction = 0xC000001D;
constexpr uint32_t flt_divide_by_zero = 0xC000008E;
constexpr uint32_t int_divide_by_zero = 0xC0000094;
constexpr uint32_t priv_instruction = 0xC0000096;
constexpr uint32_t stack_overflow = 0xC00000FD;
} // namespace code

// "EXCEPTION_ACCESS_VIOLATION" and its kin; "exception" for a code without a name.
const char* exception_name(uint32_t code);

struct ReportRecord {
    const char* name = "exception";
    int32_t code = 0;
    const void* address = nullptr;
};

// Keeps the crash log's path in a fixed buffer so that a report needs no allocation to find it.
// A path too long for the buffer is not cut: such reports go to standard error only.
void set_report_path(const std::filesystem::path& log_path);

// What the report reads from subsystems that register themselves once they exist. Both callbacks
// run inside the crash handler: they may only read values or texts prepared beforehand.
struct ReportContext {
    // The guest memory base (guest address 0x80000000), null until the game boots.
    const void* (*guest_base)() = nullptr;
    // The cheats that are on, as at most 256 bytes with the line break.
    const char* (*cheats_summary)() = nullptr;
};
void set_report_context(const ReportContext& context);

// Writes one whole report, walking the stack from `signal_context` (a ucontext_t) or from the caller
// when it is null. Only the first report of the process is written: a crash while one is being
// written (or a second crashing thread) ends the process at once with status 3.
void write_report(const ReportRecord& record, void* signal_context);

} // namespace zanth::crash
