// Test driver of the crash handler: installs it for the settings folder given first, registers the
// test game library's functions as game functions and crashes as the mode given second asks.
// Its report-context callbacks (and the faulting one of "second-crash") belong to this driver only.
#include "crash_game.h"

#include "app/crash_handler.h"
#include "app/crash_report.h"
#include "platform/crash_ranges.h"
#include "platform/crash_signals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>

namespace {

// The crashing functions live in a library of their own and are reached through its table of
// pointers, so their frames belong to another module than the driver's.
const zanth_test_game& game = *zanth_test_game_functions();

// Records the function's first address in this process beside the console address it stands for;
// the report turns frames back into game addresses with these pairs.
template <typename F> void register_game_function(F* function, uint32_t console_address) {
    zanth::crash::add_code_range(reinterpret_cast<uint64_t>(function), console_address);
}

void register_game_functions() {
    register_game_function(game.read, ZANTH_TEST_GAME_READ);
    register_game_function(game.outer, ZANTH_TEST_GAME_OUTER);
    register_game_function(game.deep, ZANTH_TEST_GAME_DEEP);
    register_game_function(game.divide, ZANTH_TEST_GAME_DIVIDE);
    register_game_function(game.touch, ZANTH_TEST_GAME_TOUCH);
    register_game_function(game.overflow, ZANTH_TEST_GAME_OVERFLOW);
    // Comes after the last addition, since the lookup works on the sorted table.
    zanth::crash::sort_code_ranges();
}

// The pointer itself is volatile, so the compiler has to load it at run time and cannot treat the
// read through it as a known null access.
const int* volatile nowhere = nullptr;
// Null until the "guest-memory" mode maps its pages; guest_base hands the current value to the
// report.
void* guest_memory = nullptr;

const char* cheats_on() {
    return "cheats: infinite lives\n";
}
const void* guest_base() {
    return guest_memory;
}

// A mode that works does not return. If the expected crash fails to happen, the function's result
// becomes the exit status and the test's comparison fails; 90 and 91 stand for a failed mapping
// and an unknown mode.
int run(const char* mode) {
    if (std::strcmp(mode, "null") == 0) {
        register_game_functions();
        // No guest memory base is given, only the summary callback, whose text the test looks for
        // in the report.
        zanth::crash::set_report_context({nullptr, cheats_on});
        return game.outer(nowhere);
    }
    // Crashes in the same function as "null" but registers nothing, so the report has to treat the
    // library as host code.
    if (std::strcmp(mode, "host-only") == 0) return game.read(nowhere);
    if (std::strcmp(mode, "deep") == 0) {
        register_game_functions();
        // A depth of 100 is more than the 64 frames the test expects to see printed.
        return game.deep(100, nowhere);
    }
    if (std::strcmp(mode, "divide") == 0) {
        register_game_functions();
        // Volatile keeps the compiler from seeing the zero and working out the division in
        // advance.
        volatile int zero = 0;
        return game.divide(1, zero);
    }
    if (std::strcmp(mode, "guest-memory") == 0) {
        register_game_functions();
        // A guest memory base whose pages all fault, so a read inside it crashes at a known offset.
        guest_memory = mmap(nullptr, 16 * 1024 * 1024, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (guest_memory == MAP_FAILED) return 90;
        // Set after the mapping has succeeded, so the callback gives the report a real base. The
        // read at offset 0x1234 then appears as console address 0x80001234.
        zanth::crash::set_report_context({guest_base, nullptr});
        return game.touch(static_cast<const unsigned char*>(guest_memory), 0x1234);
    }
    if (std::strcmp(mode, "thread") == 0) {
        register_game_functions();
        int result = 0;
        std::thread worker([&result] { result = game.read(nowhere); });
        worker.join();
        return result;
    }
    if (std::strcmp(mode, "overflow") == 0) {
        register_game_functions();
        int result = 0;
        std::thread worker([&result] {
            // A thread that has used up its stack has no room left for a signal handler, and an
            // alternate signal stack belongs to a single thread. The worker must therefore set up
            // its own before it starts the recursion.
            zanth::platform::add_crash_stack_for_thread();
            result = game.overflow(0);
        });
        worker.join();
        return result;
    }
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "uncaught") == 0) throw std::runtime_error("nobody catches this");
    if (std::strcmp(mode, "second-crash") == 0) {
        register_game_functions();
        // The summary callback is one that faults itself, so the second crash happens while the
        // report of the first is being written.
        zanth::crash::set_report_context({nullptr, game.faulting_summary});
        return game.read(nowhere);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode);
    return 91;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SETTINGS_FOLDER MODE\n", argv[0]);
        return 92;
    }
    // The handler must be in place before any mode runs, as the crash follows at once.
    zanth::crash::install(argv[1]);
    return run(argv[2]);
}
