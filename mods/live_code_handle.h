// The code handle of a mod whose MIPS code is translated while the mods load, and of base functions
// translated again with hook calls. The handle owns the generated code; its functions stay valid for
// as long as the handle lives.
#pragma once

#include "mods/code_handle.h"
#include "mods/code_handle_callbacks.h"
#include "translator/live/live_module_code.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexil::mods {

class LiveVexilerCodeHandle final : public ModCodeHandle {
public:
    using HookTable = std::unordered_map<std::uint64_t, std::uint64_t>; // function number to hook slot

    // Translates every function of `context` in order until one fails. `section_map` takes the
    // context's section numbers to the runtime's (empty: the same numbers). With `share_section_table`
    // the code reads the runtime's section addresses as its own, and set_local_section_address must
    // not be used.
    LiveVexilerCodeHandle(const N64Vexil::Context& context, const CodeHandleCallbacks& callbacks,
                          HookTable entry_hooks, HookTable return_hooks, std::vector<std::uint64_t> section_map,
                          bool share_section_table);

    bool good() override { return good_; }
    // Why a handle that is not good was refused, when the reason is the mod's own code; else empty.
    const std::string& failure_detail() const { return failure_detail_; }
    // The mod's code converts floats to integers, whose results for NaN and out-of-range values are
    // this system's own rule rather than the host's.
    bool converts_float_to_integer() const { return converts_float_to_integer_; }
    std::uint32_t get_api_version() override { return 1; }
    void set_imported_function(std::size_t import_index, FunctionRef target) override;
    std::uint32_t link_reference_symbols(const N64Vexil::Context& context, std::string& error_text) override;
    std::uint32_t get_base_event_index() override { return base_event_index_; }
    void set_local_section_address(std::size_t section_index, std::uint32_t address) override;
    // Null for a function without code (when the handle is not good).
    FunctionRef get_function_ref(std::size_t function_index) override;

private:
    std::uint32_t base_event_index_ = 0;
    N64Vexil::LiveModuleCode code_;
    bool good_ = false;
    std::string failure_detail_;
    bool converts_float_to_integer_ = false;
    // Read by the generated code through its address: never resized after construction.
    std::vector<std::uint32_t> local_section_addresses_;
};

} // namespace vexil::mods
