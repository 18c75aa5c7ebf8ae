/*
 * Binds a mod's native library to the runtime. The constructor opens the library, resolves one
 * symbol per mod function and then the exported tables, and last writes the runtime's callbacks
 * into the library's variables. The methods that fill or read those tables go straight through the
 * pointers found there, so good() must have returned true before they are called.
 */
#include "mods/dynamic_library_code_handle.h"

#include "mods/mod_errors.h"
#include "mods/native_library.h"
#include "mods/reference_symbol_text.h"
#include "runtime/function_lookup.h"

#include <cstdio>

namespace vexil::mods {

namespace {

// T is the type of the exported variable or array element, so the result points at the library's
// own storage and a write through it is seen by the mod's code. all_found is only ever cleared,
// which lets one flag cover a whole run of lookups.
template <typename T>
T* find(const LoadedLibrary& library, const char* name, bool& all_found) {
    void* symbol = zanth::platform::find_symbol(library.module_handle(), name);
    if (!symbol) all_found = false;
    return static_cast<T*>(symbol);
}

} // namespace

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& library_path,
                                                   const N64Vexil::Context& context,
                                                   const CodeHandleCallbacks& callbacks)
    : library_(open_native_library(library_path)) {
    // Without a module there is nothing to search, so every table pointer stays null and
    // functions_ stays empty.
    if (!library_.module_handle()) {
        good_ = false;
        return;
    }
    functions_.resize(context.functions.size());
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const std::string& name = context.functions[i].name;
        // The index counts all functions, named ones included: an unnamed function in third place
        // is looked up as "mod_func_2".
        const std::string symbol = name.empty() ? "mod_func_" + std::to_string(i) : name;
        functions_[i] =
            reinterpret_cast<vexil_host_function_t>(zanth::platform::find_symbol(library_.module_handle(), symbol.c_str()));
        if (!functions_[i]) {
            good_ = false;
            return;
        }
    }
    bool all_found = true;
    imported_funcs_ = find<vexil_host_function_t>(library_, "imported_funcs", all_found);
    reference_symbol_funcs_ = find<vexil_host_function_t>(library_, "reference_symbol_funcs", all_found);
    base_event_index_ = find<std::uint32_t>(library_, "base_event_index", all_found);
    trigger_event_ = find<TriggerEvent>(library_, "vexil_trigger_event", all_found);
    get_function_ = find<GetFunction>(library_, "get_function", all_found);
    cop0_status_write_ = find<StatusWrite>(library_, "cop0_status_write", all_found);
    cop0_status_read_ = find<StatusRead>(library_, "cop0_status_read", all_found);
    switch_error_ = find<SwitchError>(library_, "switch_error", all_found);
    do_break_ = find<DoBreak>(library_, "do_break", all_found);
    // This export is itself a pointer, which is set to the runtime's table, whereas
    // section_addresses is an array inside the library that set_local_section_address fills entry
    // by entry.
    reference_section_addresses_ = find<std::uint32_t*>(library_, "reference_section_addresses", all_found);
    section_addresses_ = find<std::uint32_t>(library_, "section_addresses", all_found);
    // The callbacks are stored only after this test, since any of the pointers written through
    // below could be null.
    if (!all_found) {
        good_ = false;
        return;
    }
    *base_event_index_ = callbacks.base_event_index;
    *trigger_event_ = callbacks.trigger_event;
    *get_function_ = callbacks.get_function;
    *cop0_status_write_ = callbacks.cop0_status_write;
    *cop0_status_read_ = callbacks.cop0_status_read;
    *switch_error_ = callbacks.switch_error;
    *do_break_ = callbacks.do_break;
    *reference_section_addresses_ = callbacks.reference_section_addresses;
}

bool DynamicLibraryCodeHandle::good() {
    return library_.module_handle() != nullptr && good_;
}

std::uint32_t DynamicLibraryCodeHandle::get_api_version() {
    return library_.api_version();
}

// The table's length is not known here, so the index must be one the library was built with.
void DynamicLibraryCodeHandle::set_imported_function(std::size_t import_index, FunctionRef target) {
    imported_funcs_[import_index] = target.function;
}

// Fills the library's reference table in the order the relocations are met, section by section.
// Skipped relocations use up no slot: two matches in the first section and one in the second take
// slots 0, 1 and 2. The library's code must number its slots the same way. Returns 0 on success;
// at the first function not found it sets error_text and returns the error code, leaving earlier
// slots filled.
std::uint32_t DynamicLibraryCodeHandle::link_reference_symbols(const N64Vexil::Context& context,
                                                               std::string& error_text) {
    std::size_t next = 0;
    for (const N64Vexil::Section& section : context.sections) {
        for (const N64Vexil::Relocation& reloc : section.relocs) {
            if (reloc.type != N64Vexil::reloc_mips_26 || !reloc.reference_symbol ||
                reloc.target_section == N64Vexil::section_event || reloc.target_section == N64Vexil::section_import) {
                continue;
            }
            const vexil_host_function_t function =
                overlays::get_function_in_section(reloc.target_section, reloc.target_section_offset);
            if (!function) {
                error_text = missing_reference_text(reloc.target_section, reloc.target_section_offset);
                return static_cast<std::uint32_t>(CodeModLoadError::InvalidReferenceSymbol);
            }
            reference_symbol_funcs_[next++] = function;
        }
    }
    return 0;
}

std::uint32_t DynamicLibraryCodeHandle::get_base_event_index() {
    return *base_event_index_;
}

void DynamicLibraryCodeHandle::set_local_section_address(std::size_t section_index, std::uint32_t address) {
    section_addresses_[section_index] = address;
}

// Indices follow context.functions as given to the constructor.
FunctionRef DynamicLibraryCodeHandle::get_function_ref(std::size_t function_index) {
    return FunctionRef{functions_[function_index]};
}

} // namespace vexil::mods
