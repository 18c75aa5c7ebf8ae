// A finished module of live-generated code: the executable block, the entry of every function, and the
// calls into other code (base-game functions and other mods' exports) that wait for their targets. The
// mod system keeps it for as long as the module's code is loaded and patches every waiting call before
// any of the code runs.
#pragma once

#include "platform/executable_memory.h"
#include "translator/live/live_module_state.h"
#include "vexil/host_table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace N64Vexil {

// The 64-bit targets a waiting call holds until it is patched.
inline constexpr uint64_t import_call_placeholder = ~uint64_t{0};        // -1
inline constexpr uint64_t reference_call_placeholder = ~uint64_t{0} - 1; // -2

struct LiveModuleCode {
    bool good = false; // every function translated and the code was generated
    // The switch-error stubs' function names, and the jump tables the code indexes.
    std::vector<std::unique_ptr<char[]>> string_literals;
    std::vector<JumpTableArray> jump_tables;
    zanth::platform::ExecutableMemory code;
    std::size_t code_size = 0;
    // Native entry per function index; null for a function that was never started.
    std::vector<vexil_host_function_t> functions;
    std::vector<ReferenceCallSite> reference_calls;
    std::unordered_multimap<uint64_t, uintptr_t> import_calls; // import index to call target address
    // The executable view's address minus the writable view's; patches write through the writable view.
    std::ptrdiff_t executable_offset = 0;

    std::size_t referenceSymbolCallCount() const { return reference_calls.size(); }
    // (section index, offset within the section) of reference call `i` (which must exist).
    std::pair<uint16_t, uint32_t> getReferenceSymbol(std::size_t i) const;
    // Points reference call `i` at `target`; an index past the list changes nothing.
    void setReferenceSymbolTarget(std::size_t i, vexil_host_function_t target);
    // Points every call of import `import_index` at `target`; an index without calls changes nothing.
    void setImportTarget(uint64_t import_index, vexil_host_function_t target);

private:
    void write_target(uintptr_t call, vexil_host_function_t target) const;
};

} // namespace N64Vexil
