// Decoding and table lookup speed of the translator's front end, and loading a symbol file.
#include "translator/decoder_options.h"
#include "translator/instruction.h"
#include "translator/instruction_tables.h"
#include "translator/mod_symbols.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> sample_words() {
    // A mix of common integer, memory, branch and float encodings.
    const uint32_t mix[] = {0x27BDFFE8, 0xAFBF0014, 0x8FA40010, 0x00851021, 0x3C048000, 0x34A4FFFF,
                            0x1085FFFD, 0x0C000400, 0x03E00008, 0x46062100, 0x44042000, 0x00000000};
    std::vector<uint32_t> words;
    // The low five bits of k are XORed into bits 11 to 15, so k = 1 turns 0xAFBF0014 into
    // 0xAFBF0814. The opcode in the top six bits and the function field in the low six stay as
    // they are. With 12 encodings and 32 patterns the sequence repeats after 96 words.
    for (int k = 0; k < 4096; ++k)
        words.push_back(mix[k % std::size(mix)] ^ (static_cast<uint32_t>(k) << 11 & 0xF800));
    return words;
}

void BM_DecodeAndLookUp(benchmark::State& state) {
    // Configured before the first Instruction is built, and outside the loop so that it is not
    // timed.
    N64Vexil::configure_decoder_for_translation();
    std::vector<uint32_t> words = sample_words();
    for (auto _ : state) {
        std::size_t rows = 0;
        uint32_t vram = 0x80000000;
        for (uint32_t word : words) {
            N64Vexil::Instruction instr(word, vram);
            vram += 4;
            // A row found adds 1 and a miss adds 0; the sum gives the lookups a used result, so
            // they cannot be dropped.
            rows += N64Vexil::binary_op_table.find(instr.id()) != nullptr;
            rows += N64Vexil::unary_op_table.find(instr.id()) != nullptr;
            rows += N64Vexil::branch_op_table.find(instr.id()) != nullptr;
            rows += N64Vexil::store_op_table.find(instr.id()) != nullptr;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
}
BENCHMARK(BM_DecodeAndLookUp);

void BM_LoadSymbolFile(benchmark::State& state) {
    // 64 sections of 32 functions and 64 relocations each.
    N64Vexil::Context module;
    for (uint32_t s = 0; s < 64; ++s) {
        N64Vexil::Section section;
        section.rom_addr = s * 0x1000;
        section.ram_addr = 0x80000000 + s * 0x1000;
        section.size = 0x1000;
        module.section_functions.emplace_back();
        // 32 functions of 32 words, 0x80 bytes apiece, fill the section's 0x1000 bytes exactly.
        for (uint32_t f = 0; f < 32; ++f) {
            N64Vexil::Function function;
            function.vram = section.ram_addr + f * 0x80;
            function.words.resize(32);
            // The index is read before the push, so the first function of section 1 gets 32.
            module.section_functions.back().push_back(module.functions.size());
            module.functions.push_back(function);
        }
        // One relocation per 0x40 bytes, the last at offset 0xFC0, still inside the section.
        for (uint32_t r = 0; r < 64; ++r) {
            section.relocs.push_back({section.ram_addr + r * 0x40, r * 4, 0, static_cast<uint16_t>(s),
                                      N64Vexil::reloc_mips_26, false});
        }
        module.sections.push_back(section);
    }
    std::vector<uint8_t> file = N64Vexil::write_mod_symbol_file(module);
    // Large enough for the ROM ranges of the 64 sections, which end at 0x40000.
    std::vector<uint8_t> image(64 * 0x1000);
    for (auto _ : state) {
        // A new context per iteration, so that no load adds to the result of the one before;
        // making and destroying it is timed too.
        N64Vexil::Context loaded;
        benchmark::DoNotOptimize(N64Vexil::load_mod_symbol_file(file, image, {}, loaded));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size() + image.size()));
}
BENCHMARK(BM_LoadSymbolFile);

} // namespace
