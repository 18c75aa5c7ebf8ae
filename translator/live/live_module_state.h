// What the live generator keeps between operations while it assembles one module. A jump whose target is
// not known yet is named by a label of its own: binding the jump binds that label to the target's place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <asmjit/core.h>

namespace N64Vexil {

// A call into a base-game function, named by its section and its offset within that section.
struct ReferenceCallSite {
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    // While the module is assembled: the position of the call's 64-bit target in the code. In a finished
    // module: the executable address of that target.
    uintptr_t call = 0;
};

// A switch's range check, which jumps to a stub that reports the value it could not handle.
struct SwitchErrorSite {
    uint32_t instruction_address = 0; // the switch's jump-register instruction
    uint32_t table_address = 0;       // guest address of the jump table
    std::string function_name;        // the function that holds the switch
    asmjit::Label out_of_range;       // the range check's jump
};

// Native code addresses, one per entry of a guest jump table; generated code indexes it.
using JumpTableArray = std::unique_ptr<uintptr_t[]>;

struct LiveModuleState {
    std::string current_function_name;
    // Whether a function was started and has not ended yet.
    bool function_open = false;
    std::unordered_map<std::string, asmjit::Label> labels; // of the current function
    std::unordered_map<std::string, std::vector<asmjit::Label>> pending_gotos;
    // One per function index; invalid until that function is started.
    std::vector<asmjit::Label> function_labels;
    // Calls of the module's own functions (function index, call), bound in finish.
    std::vector<std::pair<uint64_t, asmjit::Label>> module_calls;
    // For each jump table of the current function, the label name of each entry in entry order.
    std::vector<std::vector<std::string>> pending_jump_tables;
    // Tables whose labels were resolved at their function's end, with the array finish fills.
    std::vector<std::pair<std::vector<asmjit::Label>, JumpTableArray>> resolved_jump_tables;
    // One per entry of `pending_jump_tables`, same order.
    std::vector<JumpTableArray> jump_table_arrays;
    std::vector<ReferenceCallSite> reference_calls;            // in emission order
    std::unordered_multimap<uint64_t, uintptr_t> import_calls; // import index to call; one per site
    std::vector<SwitchErrorSite> switch_errors;
    std::optional<asmjit::Label> pending_branch; // the jump of the open conditional branch
};

} // namespace N64Vexil
