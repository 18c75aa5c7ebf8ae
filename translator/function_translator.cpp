/*
 * Turns one function into a sequence of generator calls, and drops its text from the output stream
 * if a step fails. translate() decodes the words, gathers label addresses from branches and jump
 * tables, then walks the instructions once, handing each to process_instruction(). All labels must
 * be known before that walk, since it emits them in ascending order alongside the instructions.
 * Flags returned for one instruction shape what is emitted around the next, which is how delay
 * slots are handled.
 */
#include "translator/function_translator.h"

#include "translator/code_image.h"
#include "translator/function_analysis.h"
#include "translator/instruction_translation.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <unordered_set>

#include <fmt/format.h>

namespace N64Vexil {

namespace {

// Drops what was written to `output` after `start`. Streams that cannot seek (a pipe, a console) keep
// what they were given.
void discard_output_since(std::ostream& output, std::streampos start) {
    // tellp() reports -1 when the stream has no position, so there is nothing to go back to.
    if (start == std::streampos(-1)) return;
    auto truncate = [&](auto& text) {
        std::string kept = text.str();
        kept.resize(std::min(kept.size(), static_cast<std::size_t>(start)));
        text.str(kept);
        // str() puts the write position back at the beginning; without this seek the next write
        // would overwrite the kept text.
        text.seekp(0, std::ios::end);
    };
    // ostringstream and stringstream do not derive from each other, so each needs its own cast.
    if (auto* text = dynamic_cast<std::ostringstream*>(&output))
        truncate(*text);
    else if (auto* both = dynamic_cast<std::stringstream*>(&output))
        truncate(*both);
    else
        output.seekp(start);
}

bool translate(Generator& generator, const Context& context, std::size_t function_index, std::ostream& output,
               std::span<std::vector<uint32_t>> static_functions, bool tag_reference_relocs) {
    const Function& function = context.functions.at(function_index);
    generator.gen_function_start(function.name, function_index);
    if (context.trace_mode) output << "    TRACE_ENTRY()\n";
    if (function.body_omitted) {
        generator.gen_function_end();
        return true;
    }
    // Checked before analyze_jump_tables() and the reloc lookup below, which both use this index.
    if (function.section_index >= context.sections.size()) {
        fmt::print(stderr, "Function {} names section {}, which does not exist\n", function.name,
                   function.section_index);
        return false;
    }
    if (auto text = function.inserted_text.find(-1); text != function.inserted_text.end())
        output << "    " << text->second << "\n";

    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    // Labels are only made for targets inside the function: a target outside is a tail call or a jump
    // the instruction itself rejects, and a label for it would take the place of one of our own.
    std::set<uint32_t> labels;
    for (std::size_t i = 0; i < function.words.size(); ++i) {
        const Instruction& instruction = instructions.emplace_back(
            instruction_word(function.words[i]), static_cast<uint32_t>(function.vram + 4 * i));
        if (instruction.is_branch() || instruction.id() == InstrId::j) {
            const uint32_t target = instruction.branch_target();
            // For a function at 0x80000400 with 0x40 words, 0x800004FC is accepted and 0x80000500,
            // the first address after it, is not.
            if (target >= function.vram &&
                uint64_t{target} < uint64_t{function.vram} + 4 * function.words.size())
                labels.insert(target);
        }
    }

    std::vector<JumpTableInfo> jump_tables;
    if (!analyze_jump_tables(context, function, instructions, jump_tables)) {
        fmt::print(stderr, "Failed to analyze {}\n", function.name);
        return false;
    }
    std::unordered_set<uint32_t> lw_addresses;
    for (const JumpTableInfo& table : jump_tables) {
        lw_addresses.insert(table.lw_address);
        // The set merges targets shared by branches and switch cases, so a label is emitted once
        // however many jumps lead to it.
        labels.insert(table.entries.begin(), table.entries.end());
    }

    const FunctionTranslation translation{
        generator,    context,      function, function_index,       jump_tables,
        lw_addresses, instructions, output,   tag_reference_relocs, static_functions};
    const auto& relocs = context.sections[function.section_index].relocs;
    auto next_label = labels.begin();
    std::size_t reloc_index = 0;
    bool previous_likely = false;
    bool previous_link = false;
    std::size_t skip_counter = 0;
    std::size_t link_counter = 0;
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const uint32_t address = instructions[i].vram();
        // Jumps over the delay slot of a likely branch on the path where the branch was not taken.
        // It must come before the address labels: a jump from elsewhere to the delay slot then
        // lands after this goto and still runs it.
        if (previous_likely) generator.gen_goto(skip_label(skip_counter));
        for (; next_label != labels.end() && *next_label <= address; ++next_label)
            generator.gen_label(address_label(*next_label));

        while (reloc_index < relocs.size() && relocs[reloc_index].address < address) ++reloc_index;
        // Stays on the last reloc once all are passed, so the index is valid whenever there are
        // relocs. The reloc it names may therefore belong to another address.
        if (reloc_index >= relocs.size() && !relocs.empty()) reloc_index = relocs.size() - 1;

        InstructionStep step;
        step.instruction_index = i;
        // Set for the instruction right after one that asked for a link branch. With link_counter
        // at 0, a call and its delay slot both see index 0, and the counter moves to 1 after the
        // delay slot.
        step.emit_link_branch = previous_link;
        step.link_branch_index = link_counter;
        step.reloc_index = reloc_index;
        if (!process_instruction(translation, step)) {
            fmt::print(stderr, "Error in vexililing {}, clearing output file\n", function.name);
            return false;
        }
        if (previous_likely) {
            output << "    ";
            generator.gen_label(skip_label(skip_counter));
            // Raised only after the label is out, so the goto above and this label share one
            // number.
            ++skip_counter;
        }
        if (previous_link) ++link_counter;
        // Updated last, because the code above still needs the previous instruction's flags.
        previous_likely = step.is_branch_likely;
        previous_link = step.needs_link_branch;
    }
    generator.gen_function_end();
    return true;
}

} // namespace

bool translate_function(Generator& generator, const Context& context, std::size_t function_index,
                        std::ostream& output, std::span<std::vector<uint32_t>> static_functions,
                        bool tag_reference_relocs) {
    // Taken before the first write, so a failure at whatever point in translate() rolls back to
    // here.
    const std::streampos start = output.tellp();
    const bool ok =
        translate(generator, context, function_index, output, static_functions, tag_reference_relocs);
    if (!ok) discard_output_since(output, start);
    return ok;
}

} // namespace N64Vexil
