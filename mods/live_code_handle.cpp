/*
 * The constructor does the whole translation: it gathers the callbacks and tables the generated
 * code needs, scans every instruction, then generates the functions one by one. A failure is
 * reported through `good_` and not by an exception, so callers check good() first. The remaining
 * methods connect the finished code to its surroundings by setting import and reference symbol
 * targets and by filling in section addresses. Those addresses are read through a pointer handed
 * over during construction, so their values may change later but the array must stay where it is.
 */
#include "mods/live_code_handle.h"

#include "mods/mod_errors.h"
#include "mods/mod_hooks.h"
#include "mods/reference_symbol_text.h"
#include "runtime/function_lookup.h"
#include "runtime/pause_self.h"
#include "translator/code_image.h"
#include "translator/decoder_options.h"
#include "translator/instruction.h"
#include "translator/instruction_tables.h"
#include "translator/live/float_helpers.h"
#include "translator/live/live_generator.h"
#include "translator/live/translate_function_live.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace vexil::mods {

namespace {

// Generated code would have no system-call handler to reach, so a mod that makes a system call is
// refused; the text says where, so that its author learns why.
std::string system_call_refusal(const N64Vexil::Function& function, const N64Vexil::Instruction& instruction) {
    char where[32];
    std::snprintf(where, sizeof where, "0x%08X", instruction.vram());
    return "function " + function.name + " makes a system call at " + where +
           ", which a mod translated at load time cannot make";
}

// Instructions outside the unary table, and operations that have no float helper, count as no
// conversion. The helper's result type decides the rest, so conversions that yield a float are not
// reported.
bool is_float_to_integer_conversion(const N64Vexil::Instruction& instruction) {
    const N64Vexil::UnaryOpSpec* row = N64Vexil::unary_op_table.find(instruction.id());
    if (row == nullptr) return false;
    const std::optional<N64Vexil::live::FloatHelper> helper = N64Vexil::live::float_helper(row->operation);
    return helper && (helper->result == N64Vexil::live::FloatHelper::Result::int32 ||
                      helper->result == N64Vexil::live::FloatHelper::Result::int64);
}

} // namespace

LiveVexilerCodeHandle::LiveVexilerCodeHandle(const N64Vexil::Context& context, const CodeHandleCallbacks& callbacks,
                                             HookTable entry_hooks, HookTable return_hooks,
                                             std::vector<std::uint64_t> section_map, bool share_section_table)
    : base_event_index_(callbacks.base_event_index) {
    // Must come before the array's address goes into `params`. Addresses are 0 until
    // set_local_section_address fills them in; with a shared table the array stays empty.
    if (!share_section_table) local_section_addresses_.assign(context.sections.size(), 0);
    // Seen as signed, so that an address such as 0x80001000 widens to 0xFFFFFFFF80001000, the form
    // MIPS registers hold.
    const auto* runtime_sections = reinterpret_cast<const std::int32_t*>(callbacks.reference_section_addresses);

    N64Vexil::LiveGeneratorParams params;
    params.base_event_index = base_event_index_;
    params.cop0_status_write = callbacks.cop0_status_write;
    params.cop0_status_read = callbacks.cop0_status_read;
    params.switch_error = callbacks.switch_error;
    params.do_break = callbacks.do_break;
    params.get_function = callbacks.get_function;
    // Can be null because the scan below refuses any function with a system call before code is
    // generated.
    params.syscall_handler = nullptr;
    params.pause_self = &drovik::threads::pause_self;
    params.trigger_event = callbacks.trigger_event;
    params.reference_section_addresses = runtime_sections;
    params.local_section_addresses =
        share_section_table ? runtime_sections : reinterpret_cast<const std::int32_t*>(local_section_addresses_.data());
    params.run_hook = &run_hook;
    params.entry_hooks = std::move(entry_hooks);
    params.return_hooks = std::move(return_hooks);
    params.section_index_remap = std::move(section_map);

    // Sets up the decoder, so it comes before the first Instruction is made.
    N64Vexil::configure_decoder_for_translation();
    for (const N64Vexil::Function& function : context.functions) {
        // MIPS instructions are 4 bytes each: word 3 of a function at 0x80001000 lies at
        // 0x8000100C.
        for (std::size_t i = 0; i < function.words.size(); ++i) {
            const N64Vexil::Instruction instruction(N64Vexil::instruction_word(function.words[i]),
                                                    static_cast<std::uint32_t>(function.vram + 4 * i));
            if (instruction.id() == N64Vexil::InstrId::syscall) {
                // Returning here leaves `good_` false and generates nothing, not even for
                // functions without a system call.
                failure_detail_ = system_call_refusal(function, instruction);
                return;
            }
            // Once true it stays true, and the table lookup is skipped for the remaining
            // instructions.
            converts_float_to_integer_ = converts_float_to_integer_ || is_float_to_integer_conversion(instruction);
        }
    }
    N64Vexil::LiveGenerator generator(context.functions.size(), params);
    std::vector<std::vector<std::uint32_t>> static_functions(context.sections.size());
    bool translated = true;
    // The condition on `translated` ends the loop at the first function that fails.
    for (std::size_t i = 0; i < context.functions.size() && translated; ++i) {
        std::ostringstream unused;
        translated = N64Vexil::translate_function_live(generator, context, i, unused, static_functions, true);
    }
    // Called even after a failed translation, so `good_` needs both results: every function
    // translated and the finished code usable.
    code_ = generator.finish();
    good_ = translated && code_.good;
}

void LiveVexilerCodeHandle::set_imported_function(std::size_t import_index, FunctionRef target) {
    code_.setImportTarget(import_index, target.function);
}

// Looks up each recorded call by section and offset and points it at the host function found.
// Returns 0 on success; the first unknown symbol stops the loop, with the calls before it already
// set.
std::uint32_t LiveVexilerCodeHandle::link_reference_symbols(const N64Vexil::Context&, std::string& error_text) {
    for (std::size_t i = 0; i < code_.referenceSymbolCallCount(); ++i) {
        const auto [section, offset] = code_.getReferenceSymbol(i);
        const vexil_host_function_t function = overlays::get_function_in_section(section, offset);
        if (function == nullptr) {
            error_text = missing_reference_text(section, offset);
            return static_cast<std::uint32_t>(CodeModLoadError::InvalidReferenceSymbol);
        }
        code_.setReferenceSymbolTarget(i, function);
    }
    return 0;
}

// An index out of range is ignored, which with a shared section table means every index.
void LiveVexilerCodeHandle::set_local_section_address(std::size_t section_index, std::uint32_t address) {
    if (section_index < local_section_addresses_.size()) local_section_addresses_[section_index] = address;
}

// An index past the generated functions gives an empty reference instead of reading beyond the
// vector.
FunctionRef LiveVexilerCodeHandle::get_function_ref(std::size_t function_index) {
    if (function_index >= code_.functions.size()) return {};
    return FunctionRef{code_.functions[function_index]};
}

} // namespace vexil::mods
