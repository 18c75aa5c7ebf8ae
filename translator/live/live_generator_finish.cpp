// Finishing a module: binding the calls between its functions, the switch-error stubs, placing the code
// in executable memory and building the result with the addresses of everything the code refers to.
#include "translator/live/live_generator.h"

#include <cstring>
#include <string>

namespace N64Vexil {

namespace {

std::unique_ptr<char[]> copy_string(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// One stub per site: the range check's jump lands on a call of switch_error with the function's name,
// the switch's instruction address and the table's address. switch_error does not return; the stubs
// still end in a proper return, shared by all of them.
bool emit_switch_error_stubs(live::CodeEmitter& emitter, const LiveModuleState& state,
                             vexil_switch_error_t switch_error,
                             std::vector<std::unique_ptr<char[]>>& string_literals) {
    if (state.switch_errors.empty()) return true;
    if (switch_error == nullptr) return false;
    live::x86::Assembler& as = emitter.assembler();
    const asmjit::Label end = as.newLabel();
    for (const SwitchErrorSite& site : state.switch_errors) {
        const char* name = string_literals.emplace_back(copy_string(site.function_name)).get();
        as.bind(site.out_of_range);
        as.mov(live::argument_registers[0], asmjit::imm(reinterpret_cast<uint64_t>(name)));
        as.mov(live::argument_registers[1].r32(), asmjit::imm(site.instruction_address));
        as.mov(live::argument_registers[2].r32(), asmjit::imm(site.table_address));
        emitter.call_address(reinterpret_cast<const void*>(switch_error));
        as.jmp(end);
    }
    as.bind(end);
    emitter.function_return();
    return true;
}

} // namespace

LiveModuleCode LiveGenerator::finish() {
    const std::unique_ptr<live::CodeEmitter> emitter = std::move(emitter_);
    LiveModuleState& state = *state_;
    if (emitter == nullptr || errored_ || state.function_open) return {};

    for (const auto& [func_index, call] : state.module_calls) {
        if (func_index >= state.function_labels.size() || !state.function_labels[func_index].isValid())
            return {};
        if (!emitter->bind_to_label(call, state.function_labels[func_index])) return {};
    }

    LiveModuleCode result;
    if (!emit_switch_error_stubs(*emitter, state, params_.switch_error, result.string_literals)) return {};

    live::AssembledCode assembled = emitter->assemble();
    if (!assembled.memory) return {};
    const auto base = reinterpret_cast<uintptr_t>(assembled.memory.executable());

    result.functions.reserve(state.function_labels.size());
    for (const asmjit::Label& entry : state.function_labels) {
        result.functions.push_back(
            entry.isValid() ? reinterpret_cast<vexil_host_function_t>(base + emitter->label_offset(entry))
                            : nullptr);
    }

    result.reference_calls = std::move(state.reference_calls);
    for (ReferenceCallSite& site : result.reference_calls) site.call += base;

    result.import_calls.reserve(state.import_calls.size());
    for (const auto& [import_index, position] : state.import_calls)
        result.import_calls.emplace(import_index, base + position);

    for (auto& [labels, addresses] : state.resolved_jump_tables) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            addresses[i] = base + emitter->label_offset(labels[i]);
        result.jump_tables.push_back(std::move(addresses));
    }

    result.executable_offset = assembled.memory.executable_offset();
    result.code_size = assembled.size;
    result.code = std::move(assembled.memory);
    result.good = true;
    errored_ = false;
    return result;
}

} // namespace N64Vexil
