// The code handle of an offline-translated mod: a native library that exports one function per mod
// function plus the tables and variables through which the runtime wires the mod's code.
#pragma once

#include "mods/code_handle.h"
#include "mods/code_handle_callbacks.h"
#include "mods/loaded_library.h"

#include <filesystem>
#include <vector>

namespace vexil::mods {

class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    // Loads the library and looks up every function of `context` (by name, or "mod_func_<index>" when
    // unnamed) and the library's tables; the callbacks are written into it only when all were found.
    // Keeps no reference to `context`. Throws std::filesystem::filesystem_error when `library_path`
    // cannot be made absolute.
    DynamicLibraryCodeHandle(const std::filesystem::path& library_path, const N64Vexil::Context& context,
                             const CodeHandleCallbacks& callbacks);

    bool good() override;
    std::uint32_t get_api_version() override;
    void set_imported_function(std::size_t import_index, FunctionRef target) override;
    std::uint32_t link_reference_symbols(const N64Vexil::Context& context, std::string& error_text) override;
    std::uint32_t get_base_event_index() override;
    void set_local_section_address(std::size_t section_index, std::uint32_t address) override;
    FunctionRef get_function_ref(std::size_t function_index) override;

private:
    using TriggerEvent = decltype(CodeHandleCallbacks::trigger_event);
    using GetFunction = decltype(CodeHandleCallbacks::get_function);
    using StatusWrite = decltype(CodeHandleCallbacks::cop0_status_write);
    using StatusRead = decltype(CodeHandleCallbacks::cop0_status_read);
    using SwitchError = decltype(CodeHandleCallbacks::switch_error);
    using DoBreak = decltype(CodeHandleCallbacks::do_break);

    bool good_ = true;
    LoadedLibrary library_;
    std::vector<vexil_host_function_t> functions_;
    vexil_host_function_t* imported_funcs_ = nullptr;
    vexil_host_function_t* reference_symbol_funcs_ = nullptr;
    std::uint32_t* base_event_index_ = nullptr;
    TriggerEvent* trigger_event_ = nullptr;
    GetFunction* get_function_ = nullptr;
    StatusWrite* cop0_status_write_ = nullptr;
    StatusRead* cop0_status_read_ = nullptr;
    SwitchError* switch_error_ = nullptr;
    DoBreak* do_break_ = nullptr;
    std::uint32_t** reference_section_addresses_ = nullptr;
    std::uint32_t* section_addresses_ = nullptr;
};

} // namespace vexil::mods
