/*
 * Keeps one process-wide map from guest addresses to host functions, filled from lists and read by
 * lookups. Both take the same mutex, so they may run on different threads.
 */
#include "runtime/manual_patch_symbols.h"

#include "runtime/error_handling.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace vexil::overlays {

namespace {

struct Symbols {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, vexil_host_function_t> by_address;
};

// Created on first use and never freed, so calls during static initialisation or process exit
// still find a live map.
Symbols& symbols() {
    static Symbols& instance = *new Symbols;
    return instance;
}

} // namespace

void register_manual_patch_symbols(const ManualPatchSymbol* list) {
    Symbols& s = symbols();
    std::lock_guard lock(s.mutex);
    for (const ManualPatchSymbol* symbol = list; symbol->function != nullptr; ++symbol) {
        // try_emplace keeps the existing function and reports false when the address is already
        // present, be it from this list or an earlier one.
        if (!s.by_address.try_emplace(symbol->guest_address, symbol->function).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", symbol->guest_address);
            std::fflush(stdout);
            drovik::error_handling::message_box("Duplicate manual patch symbol address (syms.ld)!");
            drovik::error_handling::exit_with_status("runtime/manual_patch_symbols", __LINE__,
                                                     "vexil::overlays::register_manual_patch_symbols", 1);
        }
    }
}

vexil_host_function_t find_manual_patch_symbol(std::uint32_t guest_address) {
    Symbols& s = symbols();
    std::lock_guard lock(s.mutex);
    const auto found = s.by_address.find(guest_address);
    return found == s.by_address.end() ? nullptr : found->second;
}

} // namespace vexil::overlays
