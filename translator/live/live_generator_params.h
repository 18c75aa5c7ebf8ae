// What the live generator is given for one module: the runtime and mod-system functions that generated
// code calls, the section-address arrays it reads, and the hooks it runs. The caller (the mod system's
// live code handle) fills one record; the generator keeps its own copy.
#pragma once

#include "vexil/context.h"
#include "vexil/host_table.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace N64Vexil {

struct LiveGeneratorParams {
    uint32_t base_event_index = 0; // added to every event index the module triggers
    void (*cop0_status_write)(vexil_context* ctx, uint32_t value) = nullptr;
    uint64_t (*cop0_status_read)(const vexil_context* ctx) = nullptr;
    vexil_switch_error_t switch_error = nullptr; // does not return
    vexil_do_break_t do_break = nullptr;         // does not return
    vexil_get_function_t get_function = nullptr;
    // Empty for mods: a module that needs it is refused.
    void (*syscall_handler)(uint8_t* rdram, vexil_context* ctx, uint32_t instruction_address) = nullptr;
    vexil_pause_self_t pause_self = nullptr; // does not return
    void (*trigger_event)(uint8_t* rdram, vexil_context* ctx, uint32_t event_index) = nullptr;
    // Guest address of each base-game section and of each of the module's own sections. Generated code
    // holds the address of an entry, not its value, so the arrays may be filled after translation; they
    // must stay where they are for as long as the module's code can run.
    const int32_t* reference_section_addresses = nullptr;
    const int32_t* local_section_addresses = nullptr;
    void (*run_hook)(uint8_t* rdram, vexil_context* ctx, uint64_t hook_slot) = nullptr;
    std::unordered_map<uint64_t, uint64_t> entry_hooks;  // function index to the hook slot run on entry
    std::unordered_map<uint64_t, uint64_t> return_hooks; // function index to the hook slot run on return
    std::vector<uint64_t> section_index_remap; // for jump tables in relocatable sections; empty: none
};

} // namespace N64Vexil
