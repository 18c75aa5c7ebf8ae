// Writer of the mod symbol file, for tools that produce symbol files for mods.
#include "translator/mod_symbols.h"
#include "translator/symbol_file_messages.h"

#include <cstdio>
#include <string_view>

namespace N64Vexil {

namespace {

// Appends little-endian words and raw text to a vector it only refers to, so the vector must
// outlive it. Bytes pushed straight onto that vector also count in size().
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void word(uint32_t value) {
        // Lowest byte first whatever the host's byte order: 0x80000002 goes out as 02 00 00 80.
        for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(value >> shift));
    }
    // Overwrites four bytes that must already exist; it does not grow the vector.
    void patch_word(std::size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) out_[at + k] = static_cast<uint8_t>(value >> (8 * k));
    }
    void bytes(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
    std::size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

// A name's place in the string block: an offset from the start of the block and a length in bytes.
struct NameRef {
    uint32_t start = 0;
    uint32_t size = 0;
};

} // namespace

// Lays the file out as magic, version, nine counts, string block size, string block, sections and
// then the remaining tables in the order of their counts. Each section is followed at once by its
// own functions and relocations. A failed check returns an empty vector, which discards whatever
// was already written.
std::vector<uint8_t> write_mod_symbol_file(const Context& context) {
    std::vector<uint8_t> out;
    out.reserve(1024);
    Writer w(out);
    w.bytes("N64VSYMS");
    w.word(1);

    // Dependency ids by their index.
    std::vector<const std::string*> dependency_names(context.dependencies_by_name.size(), nullptr);
    // Each index must be in range and used once. With n entries and n slots this fills every slot,
    // so no null pointer is left for the name loop below; ids at indices 0 and 0, or 0 and 2, are
    // rejected. The pointers refer to the map's own keys.
    for (const auto& [id, index] : context.dependencies_by_name) {
        if (index >= dependency_names.size() || dependency_names[index] != nullptr) return {};
        dependency_names[index] = &id;
    }
    // Checked up front because the export names are later fetched from context.functions without
    // another test.
    for (std::size_t function_index : context.exported_funcs) {
        if (function_index >= context.functions.size()) return {};
    }

    w.word(static_cast<uint32_t>(context.sections.size()));
    w.word(static_cast<uint32_t>(dependency_names.size()));
    w.word(static_cast<uint32_t>(context.import_symbols.size()));
    w.word(static_cast<uint32_t>(context.dependency_events.size()));
    w.word(static_cast<uint32_t>(context.replacements.size()));
    w.word(static_cast<uint32_t>(context.exported_funcs.size()));
    w.word(static_cast<uint32_t>(context.callbacks.size()));
    w.word(static_cast<uint32_t>(context.event_symbols.size()));
    w.word(static_cast<uint32_t>(context.hooks.size()));
    // The block's size is unknown until the names are written, so a zero holds its place. It sits
    // at offset 48: 12 bytes of magic and version, then nine counts of four bytes.
    std::size_t string_size_at = w.size();
    w.word(0);

    std::size_t strings_start = w.size();
    // Names are stored back to back without a terminator, so only the length marks where one ends.
    // Adding "ab" and then "cde" yields start 0, size 2 and start 2, size 3.
    auto add_name = [&](std::string_view name) {
        NameRef ref{static_cast<uint32_t>(w.size() - strings_start), static_cast<uint32_t>(name.size())};
        w.bytes(name);
        return ref;
    };
    // The string block precedes the tables, so the references are kept here until their records
    // are written. Each list is in the order of its source, which lets the table loops pair them
    // by position.
    std::vector<NameRef> dependency_refs, import_refs, dependency_event_refs, export_refs, event_refs;
    for (const std::string* name : dependency_names) dependency_refs.push_back(add_name(*name));
    for (const ImportSymbol& import : context.import_symbols)
        import_refs.push_back(add_name(import.base.name));
    for (const DependencyEvent& event : context.dependency_events) {
        dependency_event_refs.push_back(add_name(event.event_name));
    }
    for (std::size_t function_index : context.exported_funcs) {
        export_refs.push_back(add_name(context.functions[function_index].name));
    }
    for (const EventSymbol& event : context.event_symbols) event_refs.push_back(add_name(event.base.name));
    while ((w.size() - strings_start) % 4 != 0) out.push_back(0);
    // The size includes the zero padding: five bytes of names give 8. The block starts at offset
    // 52, so the records after it stay on multiples of four.
    w.patch_word(string_size_at, static_cast<uint32_t>(w.size() - strings_start));

    static const std::vector<std::size_t> no_functions;
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const Section& section = context.sections[i];
        // section_functions may be shorter than sections; a section without an entry is written
        // with zero functions.
        const auto& functions =
            i < context.section_functions.size() ? context.section_functions[i] : no_functions;
        // Bit 0 is the fixed address and bit 1 the global load, so a section with both gets 3.
        w.word((section.fixed_address ? 1u : 0u) + (section.globally_loaded ? 2u : 0u));
        w.word(section.rom_addr);
        w.word(section.ram_addr);
        w.word(section.size);
        w.word(section.bss_size);
        w.word(static_cast<uint32_t>(functions.size()));
        w.word(static_cast<uint32_t>(section.relocs.size()));
        for (std::size_t function_index : functions) {
            if (function_index >= context.functions.size()) return {};
            const Function& function = context.functions[function_index];
            // Stored relative to the section: a function at 0x80001040 in a section at 0x80001000
            // gives 0x40. The size that follows is in bytes, so three instruction words give 12.
            w.word(function.vram - section.ram_addr);
            w.word(static_cast<uint32_t>(function.words.size() * 4));
        }
        for (std::size_t j = 0; j < section.relocs.size(); ++j) {
            const Relocation& reloc = section.relocs[j];
            w.word(reloc.address - section.ram_addr);
            w.word(reloc.type);
            // A relocation record is four words: offset in the section, type, a value and a tag
            // for the target. The special section values are tested first, before target_section
            // is used as an index. For events and imports the value is a symbol index instead of
            // an offset.
            if (reloc.target_section == section_event) {
                w.word(reloc.symbol_index);
                w.word(0xFFFFFFFD);
            } else if (reloc.target_section == section_import) {
                w.word(reloc.symbol_index);
                w.word(0xFFFFFFFE);
            } else if (reloc.target_section == section_absolute) {
                reportSymbolFileMessage(
                    "Internal error: reloc %zu in section %zu references an absolute symbol and should have "
                    "been relocated already. Please report this issue.\n",
                    j, i);
                return {};
            } else if (reloc.reference_symbol) {
                // A base-game section is named by its ROM address.
                if (reloc.target_section >= context.reference_sections.size()) return {};
                w.word(reloc.target_section_offset);
                w.word(context.reference_sections[reloc.target_section].rom_addr);
            } else if (reloc.target_section >= context.sections.size()) {
                reportSymbolFileMessage(
                    "Internal error: reloc %zu in section %zu references section %u, but only %zu exist. "
                    "Please report this issue.\n",
                    j, i, unsigned{reloc.target_section}, context.sections.size());
                return {};
            } else {
                w.word(reloc.target_section_offset);
                // The high bit marks an index into this file's own sections, so section 2 becomes
                // 0x80000002.
                w.word(0x80000000u + reloc.target_section);
            }
        }
    }

    for (const NameRef& ref : dependency_refs) {
        w.word(0);
        w.word(ref.start);
        w.word(ref.size);
    }
    // import_refs was filled from the same list in the same order, so entry k belongs to import k.
    for (std::size_t k = 0; k < context.import_symbols.size(); ++k) {
        w.word(import_refs[k].start);
        w.word(import_refs[k].size);
        w.word(static_cast<uint32_t>(context.import_symbols[k].dependency_index));
    }
    for (std::size_t k = 0; k < context.dependency_events.size(); ++k) {
        w.word(dependency_event_refs[k].start);
        w.word(dependency_event_refs[k].size);
        w.word(static_cast<uint32_t>(context.dependency_events[k].dependency_index));
    }
    for (const FunctionReplacement& replacement : context.replacements) {
        w.word(replacement.func_index);
        w.word(replacement.base_section_vrom);
        w.word(replacement.base_vram);
        // Only bit 0 is kept; flags of 3 are written as 1. Hooks are treated the same way below.
        w.word(replacement.flags & 1);
    }
    for (std::size_t t = 0; t < context.exported_funcs.size(); ++t) {
        w.word(static_cast<uint32_t>(context.exported_funcs[t]));
        w.word(export_refs[t].start);
        w.word(export_refs[t].size);
    }
    for (const Callback& callback : context.callbacks) {
        w.word(static_cast<uint32_t>(callback.dependency_event_index));
        w.word(static_cast<uint32_t>(callback.function_index));
    }
    // An event record holds nothing but its name reference, so its position alone ties it to
    // context.event_symbols.
    for (const NameRef& ref : event_refs) {
        w.word(ref.start);
        w.word(ref.size);
    }
    for (const FunctionHook& hook : context.hooks) {
        w.word(hook.func_index);
        w.word(hook.base_section_vrom);
        w.word(hook.base_vram);
        w.word(hook.flags & 1);
    }
    return out;
}

} // namespace N64Vexil
