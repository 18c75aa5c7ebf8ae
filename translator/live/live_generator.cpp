/*
 * Builds the functions of a module one after another in a single CodeEmitter, each as a start, a
 * body and an end. Label names, waiting gotos, jump tables and the open branch belong to the
 * current function, and gen_function_end settles and clears them. Function labels, recorded calls
 * and resolved jump tables gather over the whole module instead, because a call's target may not
 * have been generated yet. What cannot be emitted ends in refuse().
 */
#include "translator/live/live_generator.h"

#include <string>

namespace N64Vexil {

LiveGenerator::LiveGenerator(std::size_t function_count, const LiveGeneratorParams& inputs)
    : emitter_(std::make_unique<live::CodeEmitter>()), params_(inputs),
      state_(std::make_unique<LiveModuleState>()) {
    // One slot per function, filled when that function starts; a label that is still invalid means
    // it has not started.
    state_->function_labels.resize(function_count);
}

LiveGenerator::~LiveGenerator() = default;

// Asking for a missing emitter counts as a refusal, so callers simply return on null.
live::CodeEmitter* LiveGenerator::emitter() {
    if (!emitter_) refuse();
    return emitter_.get();
}

void LiveGenerator::emit_hook_call(const std::unordered_map<uint64_t, uint64_t>& hooks,
                                   std::size_t func_index) {
    const auto hook = hooks.find(func_index);
    if (hook == hooks.end()) return;
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // A missing run_hook matters just for a function that has a hook; others have already
    // returned.
    if (params_.run_hook == nullptr) return refuse();
    // Sets the first two call arguments; the hook's value from the map goes in as the third.
    e->load_guest_arguments();
    e->assembler().mov(live::argument_registers[2], asmjit::imm(hook->second));
    e->call_address(reinterpret_cast<const void*>(params_.run_hook));
}

void LiveGenerator::gen_function_start(std::string_view function_name, std::size_t func_index) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    LiveModuleState& state = *state_;
    state.current_function_name = function_name;
    // Set before the index check, so that even after a refused start gen_function_end emits a
    // return and resets the state.
    state.function_open = true;
    // An index past the module's functions, or a function started twice, has no entry of its own.
    if (func_index >= state.function_labels.size() || state.function_labels[func_index].isValid())
        return refuse();
    // The label is bound ahead of the entry code, so that calls to the function also run the
    // register saving. The hook call comes after that code because it needs the memory and context
    // registers set up.
    asmjit::Label entry = e->assembler().newLabel();
    e->assembler().bind(entry);
    state.function_labels[func_index] = entry;
    e->function_entry();
    emit_hook_call(params_.entry_hooks, func_index);
}

void LiveGenerator::gen_function_end() {
    LiveModuleState& state = *state_;
    // A goto still waiting here names a label that was not defined in this function, and an open
    // branch has no end to jump to.
    if (!state.pending_gotos.empty() || state.pending_branch) refuse();
    // Control that reaches the end of the body returns, as a translated C function does, instead of
    // running on into whatever code follows.
    if (state.function_open && emitter_) emitter_->function_return();
    // Case labels can come after their switch, so table names are looked up at the end of the
    // function, and before the labels are cleared below.
    for (std::size_t table = 0; table < state.pending_jump_tables.size(); ++table) {
        std::vector<asmjit::Label> entries;
        entries.reserve(state.pending_jump_tables[table].size());
        for (const std::string& name : state.pending_jump_tables[table]) {
            if (const auto label = state.labels.find(name); label != state.labels.end())
                entries.push_back(label->second);
            else
                refuse();
        }
        // Tables and arrays pair up by index; the array is moved, so the resolved table takes over
        // its ownership.
        if (table < state.jump_table_arrays.size())
            state.resolved_jump_tables.emplace_back(std::move(entries),
                                                    std::move(state.jump_table_arrays[table]));
    }
    // Clearing the names lets the next function use the same label names without jumping into this
    // one.
    state.pending_jump_tables.clear();
    state.jump_table_arrays.clear();
    state.labels.clear();
    state.pending_gotos.clear();
    state.pending_branch.reset();
    state.function_open = false;
}

void LiveGenerator::gen_call_module_function(const Context&, std::size_t func_index) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->load_guest_arguments();
    // A fresh label stands for this call, since the callee's entry label may not exist yet. It
    // stays unbound and is recorded with the function index, to be tied to the entry later.
    asmjit::Label call = e->assembler().newLabel();
    e->assembler().call(call);
    state_->module_calls.emplace_back(func_index, call);
}

void LiveGenerator::gen_call_reference(const Context&, uint16_t section_index, std::size_t symbol_index,
                                       uint32_t target_section_offset) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    e->load_guest_arguments();
    // Both kinds emit a call with a placeholder target and record where its 64-bit address lies.
    // Imports are filed by symbol index, other references by section and offset.
    if (section_index == section_import) {
        state_->import_calls.emplace(symbol_index, e->rewritable_call(import_call_placeholder));
    } else {
        state_->reference_calls.push_back(
            {section_index, target_section_offset, e->rewritable_call(reference_call_placeholder)});
    }
}

// Static functions have no code in a live module.
void LiveGenerator::gen_call_by_name(std::string_view) {
    refuse();
}

void LiveGenerator::gen_goto(std::string_view target) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    LiveModuleState& state = *state_;
    // A label already passed is a backward jump and can be targeted at once.
    if (const auto label = state.labels.find(std::string(target)); label != state.labels.end()) {
        e->assembler().jmp(label->second);
        return;
    }
    // A forward jump gets its own label, kept under the target's name until gen_label binds it.
    asmjit::Label jump = e->assembler().newLabel();
    e->assembler().jmp(jump);
    state.pending_gotos[std::string(target)].push_back(jump);
}

void LiveGenerator::gen_label(std::string_view label_name) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    LiveModuleState& state = *state_;
    const std::string name(label_name);
    asmjit::Label label = e->assembler().newLabel();
    e->assembler().bind(label);
    if (const auto pending = state.pending_gotos.find(name); pending != state.pending_gotos.end()) {
        // The waiting jumps are bound here, at the same position as the label itself.
        for (const asmjit::Label& jump : pending->second) e->assembler().bind(jump);
        // Whatever is left in this map makes gen_function_end refuse, so settled jumps must be
        // removed.
        state.pending_gotos.erase(pending);
    }
    // If a name is repeated, its first position is kept for later gotos and jump tables.
    state.labels.try_emplace(name, label);
}

// Emits the bare call, so arguments must already be in their registers. False means no call was
// emitted.
bool LiveGenerator::emit_runtime_call(const void* function) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return false;
    if (function == nullptr) {
        refuse();
        return false;
    }
    e->call_address(function);
    return true;
}

void LiveGenerator::gen_return(const Context&, std::size_t func_index) {
    live::CodeEmitter* e = emitter();
    if (e == nullptr) return;
    // The hook runs before function_return, which restores the caller's registers and with them
    // loses the memory and context values the hook call needs.
    emit_hook_call(params_.return_hooks, func_index);
    e->function_return();
}

// The switch is one table jump, emitted whole by gen_switch_open; comments and the float-mode and NaN
// checks have no machine code.
void LiveGenerator::gen_jump_table_addend(const JumpTableInfo&, int) {}
void LiveGenerator::gen_switch_case(int, std::string_view) {}
void LiveGenerator::gen_switch_default(uint32_t, uint32_t) {}
void LiveGenerator::gen_switch_close() {}
void LiveGenerator::gen_fr_check(int) {}
void LiveGenerator::gen_nan_check(int, bool) {}
void LiveGenerator::gen_comment(std::string_view) {}

} // namespace N64Vexil
