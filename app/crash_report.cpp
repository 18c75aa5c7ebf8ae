/*
 * Builds a crash report inside the failing process, using fixed-size text buffers and state stored
 * earlier by set_report_path and set_report_context. write_report prints the header, the guest
 * address, the counters and the cheats, then has walk_stack call report_frame for the stack
 * frames. A WalkState carries the log into those calls and brings the innermost game function back
 * for the closing summary. The two callbacks are atomics, so a crashing thread can load them while
 * another thread stores them.
 */
#include "app/crash_report.h"

#include "host/stats.h"
#include "platform/crash_clock.h"
#include "platform/crash_log.h"
#include "platform/crash_ranges.h"
#include "platform/crash_signals.h"
#include "platform/crash_stack.h"
#include "platform/crash_text.h"

#include <atomic>
#include <cstring>

namespace zanth::crash {

namespace {

constexpr int kMaxFrames = 64;
// Includes the terminating zero, so the longest path kept has 4095 bytes. LongLine adds 128 bytes
// for the words printed around it.
constexpr size_t kPathCapacity = 4096;
constexpr uint64_t kGuestMemoryShown = 8 * 1024 * 1024;
constexpr int kStatusSecondCrash = 3;

using Line = platform::FixedText<512>;
using LongLine = platform::FixedText<kPathCapacity + 128>;

char log_path[kPathCapacity] = {};
std::atomic<bool> report_in_progress{false};
std::atomic<const void* (*)()> guest_base_source{nullptr};
std::atomic<const char* (*)()> cheats_summary_source{nullptr};

// Shared by the frames of one walk. An innermost_address of 0 means that no game function has been
// met yet.
struct WalkState {
    const platform::CrashLog* log = nullptr;
    platform::FixedText<64> innermost_name;
    uint32_t innermost_address = 0;
};

template <typename Text> void put(const platform::CrashLog& log, const Text& text) {
    log.write_line(text.c_str(), text.size());
}

// Returns a pointer into path, not a copy; a path without a slash comes back whole.
const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') name = p + 1;
    }
    return name;
}

// Keeps the first game function it meets as the innermost one, so it relies on the walk starting
// at the crashed frame and moving outwards. A frame without a game address is named by its module,
// or "?" when no module holds it.
void report_frame(int index, const platform::StackFrame& frame, void* user) {
    auto& state = *static_cast<WalkState*>(user);
    // A function_start of 0 means the function is unknown: the frame then takes the module branch,
    // and its offset stays 0 if no module is found either.
    uint32_t game = frame.function_start != 0 ? game_address_of(frame.function_start) : 0;
    uint64_t offset = frame.function_start != 0 ? frame.ip - frame.function_start : 0;
    Line line;
    // Two digits keep the columns aligned, as in #07 and #12; they suffice because the walk stops
    // at 64 frames.
    line.text("  #")
        .udec(static_cast<uint64_t>(index / 10))
        .udec(static_cast<uint64_t>(index % 10))
        .text(" ");
    line.ptr(reinterpret_cast<const void*>(frame.ip)).text(" ");
    if (game != 0) {
        platform::FixedText<64> name;
        name.text("func_").hex(game, 8, true);
        if (state.innermost_address == 0) {
            state.innermost_address = game;
            state.innermost_name.text(name.c_str());
        }
        line.text("[game 0x").hex(game, 8, true).text("] ").text(name.c_str());
    } else {
        platform::ModuleSpot module;
        if (platform::module_of(frame.ip, module)) {
            line.text(file_name_of(module.path));
            // The offset now counts from the module's base instead of the function's start, to
            // match the name printed before it.
            offset = frame.ip - module.base;
        } else {
            line.text("?");
        }
    }
    line.text("+0x").hex(offset).text("\n");
    put(*state.log, line);
}

} // namespace

const char* exception_name(uint32_t exception_code) {
    switch (exception_code) {
    case code::datatype_misalignment:
        return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case code::breakpoint:
        return "EXCEPTION_BREAKPOINT";
    case code::access_violation:
        return "EXCEPTION_ACCESS_VIOLATION";
    case code::in_page_error:
        return "EXCEPTION_IN_PAGE_ERROR";
    case code::illegal_instruction:
        return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case code::flt_divide_by_zero:
        return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case code::int_divide_by_zero:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case code::priv_instruction:
        return "EXCEPTION_PRIV_INSTRUCTION";
    case code::stack_overflow:
        return "EXCEPTION_STACK_OVERFLOW";
    default:
        return "exception";
    }
}

// The terminator needs a byte too, so a path of 4096 bytes is already refused. The empty log_path
// left behind is what the summary recognises as a path that was too long.
void set_report_path(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() >= sizeof log_path) {
        log_path[0] = '\0';
        return;
    }
    std::memcpy(log_path, text.c_str(), text.size() + 1);
}

void set_report_context(const ReportContext& context) {
    guest_base_source.store(context.guest_base);
    cheats_summary_source.store(context.cheats_summary);
}

void write_report(const ReportRecord& record, void* signal_context) {
    // exchange sets the flag and returns its old value in one step, so of two threads crashing
    // together only one goes on. The flag is never cleared.
    if (report_in_progress.exchange(true)) platform::end_process_now(kStatusSecondCrash);

    platform::CrashLog log(log_path);

    char when[20];
    platform::format_crash_time(platform::crash_clock_now(), when);
    Line header;
    header.text("\n=== ZANTH vexil crash ").text(when).text(": ").text(record.name).text(" (");
    header.dec(record.code).text(") at address ").ptr(record.address).text(" ===\n");
    put(log, header);

    auto guest_base = guest_base_source.load();
    const void* base = guest_base != nullptr ? guest_base() : nullptr;
    auto address = reinterpret_cast<uintptr_t>(record.address);
    auto base_address = reinterpret_cast<uintptr_t>(base);
    // The lower bound is tested first because the unsigned subtraction would wrap for an address
    // below the base. A fault at base + 0x1234 is shown as 0x80001234; base + 0x800000 is the
    // first address past the 8 MiB shown.
    if (base != nullptr && address >= base_address && address - base_address < kGuestMemoryShown) {
        Line line;
        auto console = static_cast<uint32_t>(address - base_address + 0x80000000u);
        line.text("fault address = N64 address 0x").hex(console, 8, true).text(" (in RDRAM)\n");
        put(log, line);
    }

    Line counters;
    counters.text("game frames displayed ").udec(stats().game_frames.load());
    counters.text(", gfx tasks ").udec(stats().gfx_tasks.load()).text("\n");
    put(log, counters);

    auto cheats_summary = cheats_summary_source.load();
    const char* cheats = cheats_summary != nullptr ? cheats_summary() : nullptr;
    // The bound stops the scan after 256 bytes even when the text has no terminator by then.
    if (cheats != nullptr) log.write_line(cheats, strnlen(cheats, 256));

    WalkState state;
    state.log = &log;
    platform::walk_stack(signal_context, kMaxFrames, report_frame, &state);

    LongLine summary;
    if (state.innermost_address != 0) {
        summary.text("innermost game function: ").text(state.innermost_name.c_str()).text(" (0x");
        summary.hex(state.innermost_address, 8, true).text(")\n");
    } else {
        summary.text("innermost game function: (none: host code only)\n");
    }
    if (log.file_open()) {
        summary.text("(report appended to ").text(log_path).text(")\n");
    } else if (log_path[0] != '\0') {
        summary.text("(the crash log ")
            .text(log_path)
            .text(" could not be opened: report on standard error only)\n");
    } else {
        summary.text("(the crash log's path is too long: report on standard error only)\n");
    }
    put(log, summary);
}

} // namespace zanth::crash
