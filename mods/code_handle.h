// Where the host code of one loaded code mod comes from: a native library built ahead of time, or
// the mod's MIPS code translated at load time. The loader wires the mod through this interface.
#pragma once

#include "translator/context.h"
#include "vexil/host_table.h"

#include <cstdint>
#include <string>

namespace vexil::mods {

// A host function of the translated-function convention (guest memory base, `vexil_context`).
struct FunctionRef {
    vexil_host_function_t function = nullptr;
};

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool good() = 0;
    virtual std::uint32_t get_api_version() = 0;
    // Every call of import `import_index` in the mod's code now reaches `target`.
    virtual void set_imported_function(std::size_t import_index, FunctionRef target) = 0;
    // Binds the mod's calls into base-game functions; a code-error number (0, or 10 with `error_text`
    // naming the missing function).
    virtual std::uint32_t link_reference_symbols(const N64Vexil::Context& context,
                                                 std::string& error_text) = 0;
    // The global index of the mod's first event.
    virtual std::uint32_t get_base_event_index() = 0;
    virtual void set_local_section_address(std::size_t section_index, std::uint32_t address) = 0;
    virtual FunctionRef get_function_ref(std::size_t function_index) = 0;
};

} // namespace vexil::mods
