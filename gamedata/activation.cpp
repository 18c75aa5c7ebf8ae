/*
 * Records which edition the process runs and connects its code class to the runtime. The first
 * `activate` looks up the payload and symbol table, registers the code and then publishes the
 * pointers that the accessors load. Later calls can only switch between editions of that class and
 * register nothing again. `set_section_registration` therefore has to come before the first
 * `activate`, or the sections are never handed over.
 */
#include "gamedata/activation.h"

#include "host/launch_options.h"
#include "platform/crash_ranges.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zanth {

namespace {

std::atomic<SectionRegistration> section_registration{nullptr};
std::atomic<const VersionInfo*> active{nullptr};
std::atomic<const GameSymbols*> active_symbols{nullptr};

[[noreturn]] void fail(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    // `_Exit` runs no destructors or exit handlers and need not flush the streams, hence the two
    // flushes before it.
    std::_Exit(2);
}

// Names the class's functions for crash reports and hands its sections to the runtime.
void register_code(Payload& payload) {
    for (uint64_t s = 0; payload.sections != nullptr && s < payload.section_count; ++s) {
        const SectionRecord& section = payload.sections[s];
        for (uint64_t f = 0; section.functions != nullptr && f < section.function_count; ++f) {
            const FunctionRecord& func = section.functions[f];
            // Pairs the native address with the game address: a section at 0x80000400 and an
            // offset of 0x20 give 0x80000420.
            crash::add_code_range(reinterpret_cast<uint64_t>(func.function), section.ram + func.offset);
        }
    }
    crash::sort_code_ranges();
    if (const SectionRegistration registration = section_registration.load()) {
        registration(payload.sections, payload.section_count, payload.overlay_index,
                     payload.overlay_index_count);
    }
}

} // namespace

void set_section_registration(SectionRegistration registration) {
    section_registration.store(registration);
}

void activate(const VersionInfo& version) {
    const std::string code_class(version.code_class);
    Payload* payload = find_payload(code_class);
    if (payload == nullptr) {
        fail("[zanth] no payload for code class " + code_class +
             " linked into this build (tools/gen.py N64Vexil " + code_class + ")\n");
    }
    const GameSymbols* symbols = game_symbols_for_class(code_class);
    if (symbols == nullptr) fail("[zanth] no symbol table for code class " + code_class + "\n");

    const VersionInfo* current = active.load();
    // Compared by address, so activating the same object twice does nothing.
    if (current == &version) return;
    if (current != nullptr) {
        if (current->code_class != version.code_class) {
            fail("[zanth] activate(" + std::string(version.short_id) + "): code class " +
                 std::string(current->code_class) + " is already active; one class per process\n");
        }
    } else {
        register_code(*payload);
        // Stored before `active`, so a thread that already sees the edition also finds its symbol
        // table.
        active_symbols.store(symbols);
    }
    // Keeps the address, not a copy: `version` has to outlive every later use of the accessors.
    active.store(&version);
}

const VersionInfo* active_version() {
    return active.load();
}
const VersionInfo* current_version() {
    return active.load();
}
const GameSymbols* game_symbols() {
    return active_symbols.load();
}

uint32_t tv_type() {
    const int32_t forced = launch_options().tv_type;
    // A negative value means no override, so 0 can be forced too.
    if (forced >= 0) return uint32_t(forced);
    const VersionInfo* version = active.load();
    return version != nullptr ? version->tv_type : 1;
}

} // namespace zanth
