// Everything the translator knows about one module of MIPS code: sections, functions with their words,
// relocations, and the tables that link a mod to the base game and to other mods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace N64Vexil {

// Special 16-bit section indices of relocations and symbols.
constexpr uint16_t section_event = 0xFFFC;    // index names an entry of `event_symbols`
constexpr uint16_t section_import = 0xFFFD;   // index names an entry of `import_symbols`
constexpr uint16_t section_absolute = 0xFFFE; // an absolute symbol

// MIPS ELF relocation types the library acts on.
constexpr uint8_t reloc_mips_32 = 2;
constexpr uint8_t reloc_mips_26 = 4;
constexpr uint8_t reloc_mips_hi16 = 5;
constexpr uint8_t reloc_mips_lo16 = 6;

// The base game's map from a section's ROM address to its section index.
using SectionRomMap = std::unordered_map<uint32_t, uint16_t>;

struct ReferenceSection {
    uint32_t rom_addr = 0;
    uint32_t ram_addr = 0; // not read by this library
    uint32_t size = 0;     // not read by this library
    bool relocatable = false;
};

struct ReferenceSymbol {
    std::string name;
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    bool is_function = false;
};

struct ImportSymbol {
    ReferenceSymbol base;
    std::size_t dependency_index = 0;
};

struct EventSymbol {
    ReferenceSymbol base;
};

struct SymbolLocator {
    uint16_t section_index = 0;
    std::size_t symbol_index = 0;
};

struct DependencyEvent {
    std::size_t dependency_index = 0;
    std::string event_name;
};

struct Callback {
    std::size_t function_index = 0;
    std::size_t dependency_event_index = 0;
};

struct FunctionReplacement {
    uint32_t func_index = 0;
    uint32_t base_section_vrom = 0;
    uint32_t base_vram = 0;
    uint32_t flags = 0;
};

struct FunctionHook {
    uint32_t func_index = 0;
    uint32_t base_section_vrom = 0;
    uint32_t base_vram = 0;
    uint32_t flags = 0;
};

struct Relocation {
    uint32_t address = 0;               // guest address of the patched word
    uint32_t target_section_offset = 0; // 0 for import and event targets
    uint32_t symbol_index = 0;          // import or event index for targets 0xFFFD and 0xFFFC
    uint16_t target_section = 0;
    uint8_t type = 0;
    bool reference_symbol = false; // the target lies outside the module

    friend bool operator==(const Relocation&, const Relocation&) = default;
};

struct Section {
    uint32_t rom_addr = 0; // offset in the module's code image
    uint32_t ram_addr = 0; // link address
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<Relocation> relocs; // ascending by address
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::optional<uint32_t> got_address;
};

struct Function {
    uint32_t vram = 0;
    uint32_t rom = 0;
    // Each word holds its four image bytes unreordered (guest big-endian order); decoders swap them.
    std::vector<uint32_t> words;
    std::string name;
    uint16_t section_index = 0;
    bool body_omitted = false;
    // C text put before the instruction of that index (-1: before the first instruction). In the C
    // generator's text the function's general registers are the locals r1 ... r31 there.
    std::unordered_map<int32_t, std::string> inserted_text;
};

class Context {
public:
    std::vector<ReferenceSection> reference_sections;
    std::vector<ReferenceSymbol> reference_symbols;
    std::unordered_map<std::string, SymbolLocator> reference_symbols_by_name;
    bool all_reference_sections_relocatable = false;
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<std::vector<std::size_t>> section_functions;
    std::unordered_map<uint32_t, std::vector<std::size_t>> functions_by_vram;
    std::vector<uint8_t> rom;
    bool skip_addend_check = true;
    bool use_lookup_for_all_calls = false;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, std::size_t> dependencies_by_name;
    std::vector<ImportSymbol> import_symbols;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_events_by_name;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_imports_by_name;
    std::vector<FunctionReplacement> replacements;
    std::vector<std::size_t> exported_funcs;
    std::vector<Callback> callbacks;
    std::vector<EventSymbol> event_symbols;
    std::vector<FunctionHook> hooks;
    bool trace_mode = false;

    // Enters an import of `dependency_index` (which the caller keeps below the dependency count).
    void add_import(std::string name, std::size_t dependency_index);
    // False when the dependency index is out of range; a repeated name answers its existing index.
    bool add_dependency_event(std::string name, std::size_t dependency_index, std::size_t& out_index);
    bool add_callback(std::size_t dependency_event_index, std::size_t function_index);
    void add_event(std::string name);
};

} // namespace N64Vexil
