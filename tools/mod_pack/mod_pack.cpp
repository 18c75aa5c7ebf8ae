/*
 * Turns a relocatable object and its JSON sidecar into the two byte strings of a mod. pack_mod
 * parses both inputs and hands them to a Packer, whose steps share a symbol context, the growing
 * binary and maps from names to indexes. Layout runs first because function addresses and
 * relocation values are computed from the placed sections. The sidecar's imports and events are
 * read before relocation, which matches undefined symbols against them. The finished symbol file
 * is loaded back against the binary before the binary is handed over.
 */
#include "tools/mod_pack/mod_pack.h"

#include "tools/mod_pack/elf_object.h"
#include "translator/context.h"
#include "translator/mod_symbols.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace mod_pack {

namespace {

using nlohmann::json;

constexpr std::uint8_t r_mips_none = 0;

// The first bytes are widened to unsigned before shifting, because a plain byte promotes to int,
// where 0x80 << 24 would reach the sign bit. The caller must make sure that four bytes exist from
// `at`.
std::uint32_t read_word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Stores the most significant byte first: the shifts run 24, 16, 8, 0, so 0x12345678 becomes 12 34
// 56 78. The vector is not grown.
void write_word(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Rounds up by division, so the alignment need not be a power of two: align_up(0x1A, 16) is 0x29 /
// 16 * 16 = 0x20. Alignments 0 and 1 both mean "no constraint" and must skip the division.
std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// A number of the sidecar: a JSON number or a "0x" text.
std::optional<std::uint32_t> number(const json& value) {
    // The JSON parser keeps non-negative integers as unsigned, so a negative or fractional number
    // fails here and, not being a text, fails the next test too.
    if (value.is_number_unsigned()) return value.get<std::uint32_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    // Three to ten characters means "0x" with one to eight digits, so the accumulation below
    // cannot overflow 32 bits. For "0x1F" it computes 1, then 1 * 16 + 15 = 31.
    if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0) return std::nullopt;
    std::uint32_t result = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        result = result * 16 + static_cast<std::uint32_t>(digit);
    }
    return result;
}

// Good for one run: the steps append to the members without clearing them, and a successful run
// moves the binary out. It holds references to the object and the sidecar, so both must outlive
// it.
class Packer {
public:
    Packer(const ElfObject& object, const json& sidecar) : object_(object), sidecar_(sidecar) {}

    bool run(PackedMod& out, std::string& error) {
        // The order matters. lay_out sets base_ and placed_, which address_of needs;
        // read_functions fills the name map that read_links searches; read_names fills the import
        // and event maps that relocate searches. The || chain stops at the first step that fails,
        // keeping its error text.
        if (!lay_out(error) || !read_functions() || !read_names(error) || !relocate(error) ||
            !read_links(error)) {
            return false;
        }
        out.symbols = N64Vexil::write_mod_symbol_file(context_);
        // Loading the symbol file back into a scratch context proves that it can be read together
        // with this binary. It has to happen before binary_ is moved out.
        N64Vexil::Context check;
        if (out.symbols.empty() ||
            N64Vexil::load_mod_symbol_file(out.symbols, binary_, {}, check) != N64Vexil::ModSymbolsResult::ok) {
            error = "the mod cannot be expressed as a symbol file";
            return false;
        }
        out.binary = std::move(binary_);
        return true;
    }

private:
    bool lay_out(std::string& error) {
        const json address = sidecar_.value("address", json(0x8000'0000u));
        // A missing "address" arrives as the unsigned default, so number() accepts it like a
        // written one. With the base on a 16-byte boundary, section offsets aligned to 2, 4, 8 or
        // 16 are equally aligned as addresses.
        const std::optional<std::uint32_t> base = number(address);
        if (!base || (*base & 15) != 0) {
            error = "\"address\" must be a 16-byte aligned number";
            return false;
        }
        base_ = *base;
        const std::vector<ElfSection>& sections = object_.sections();
        // One slot per ELF section, indexed as in the object. A slot left empty marks a section
        // that is not part of the mod, which placed() tests later.
        placed_.assign(sections.size(), std::nullopt);
        std::uint32_t cursor = 0;
        // Two passes put every section with file contents before the zero-filled ones, so the
        // binary can end where the zeroed part starts. Allocated sections of other types match
        // neither pass and stay unplaced.
        for (const std::uint32_t kind : {sht_progbits, sht_nobits}) {
            for (std::size_t i = 0; i < sections.size(); ++i) {
                const ElfSection& section = sections[i];
                if (section.type != kind || (section.flags & shf_alloc) == 0) continue;
                cursor = align_up(cursor, section.alignment);
                placed_[i] = cursor;
                if (kind == sht_progbits) {
                    const std::span<const std::uint8_t> bytes = object_.contents(i);
                    // Growing to the aligned cursor fills the gap after the previous section with
                    // zeros, so offsets in binary_ equal the offsets in placed_.
                    binary_.resize(cursor);
                    binary_.insert(binary_.end(), bytes.begin(), bytes.end());
                }
                cursor += section.size;
            }
            if (kind == sht_progbits) {
                // Ends the file part on a word boundary and moves the cursor along with it. For
                // example, contents ending at 0x46 are padded to 0x48, and a 0x10-byte zeroed
                // section aligned to 16 then lies at 0x50.
                cursor = align_up(cursor, 4);
                binary_.resize(cursor);
            }
        }
        N64Vexil::Section section;
        section.ram_addr = base_;
        section.size = static_cast<std::uint32_t>(binary_.size());
        // Counts alignment gaps as well as the zeroed sections: with the binary ending at 0x48 and
        // the cursor at 0x60, this is 0x18.
        section.bss_size = cursor - section.size;
        section.relocatable = true;
        section.name = "mod";
        context_.sections.push_back(std::move(section));
        // Keeps the per-section function lists parallel to the section list; read_functions fills
        // entry 0.
        context_.section_functions.emplace_back();
        return true;
    }

    bool read_functions() {
        std::vector<const ElfSymbol*> functions;
        for (const ElfSymbol& symbol : object_.symbols()) {
            // Symbols without a size, or in a section that was not placed, give no function. The
            // placed() test also has to come before the sort, whose comparison calls address_of.
            if (symbol.type == stt_func && symbol.size > 0 && placed(symbol.section)) functions.push_back(&symbol);
        }
        // Sorting before indexes are handed out makes the function indexes rise with the address.
        // The sort moves pointers into the object's symbol list, which does not change meanwhile.
        std::sort(functions.begin(), functions.end(),
                  [&](const ElfSymbol* a, const ElfSymbol* b) { return address_of(*a) < address_of(*b); });
        for (const ElfSymbol* symbol : functions) {
            N64Vexil::Function function;
            function.vram = address_of(*symbol);
            // There is a single section starting at offset 0 of the binary, so the distance from
            // the base is also the file offset.
            function.rom = function.vram - base_;
            // Only the word count is taken from the object here: a 0x20-byte function gets eight
            // zero words, while its instructions stay in binary_.
            function.words.assign(symbol->size / 4, 0);
            function.name = symbol->name;
            // When several functions share a name, as file-local ones can, the first keeps the
            // entry, so the sidecar's name refers to the one sorted first. All of them still enter
            // the context.
            functions_by_name_.try_emplace(symbol->name, context_.functions.size());
            context_.section_functions[0].push_back(context_.functions.size());
            context_.functions.push_back(std::move(function));
        }
        return true;
    }

    // Finds a dependency's index or adds it. The name map, the list and the two per-dependency
    // tables grow together, so one index is valid in all of them; adding to only one would shift
    // later entries.
    std::size_t dependency(const std::string& id) {
        const auto found = context_.dependencies_by_name.find(id);
        if (found != context_.dependencies_by_name.end()) return found->second;
        context_.dependencies_by_name.emplace(id, context_.dependencies.size());
        context_.dependencies.push_back(id);
        context_.dependency_events_by_name.emplace_back();
        context_.dependency_imports_by_name.emplace_back();
        return context_.dependencies.size() - 1;
    }

    bool read_names(std::string& error) {
        for (const json& import : sidecar_.value("imports", json::array())) {
            // value() throws on anything but an object, so is_object() must be tested first. A
            // missing key yields null, which fails is_string() just like a value of the wrong
            // type.
            if (!import.is_object() || !import.value("dependency", json()).is_string() ||
                !import.value("name", json()).is_string()) {
                error = "an import needs a \"dependency\" and a \"name\"";
                return false;
            }
            const std::string name = import["name"];
            // The index is the size of the list before add_import runs. A repeated name keeps its
            // first index, and relocations use that one.
            imports_.try_emplace(name, context_.import_symbols.size());
            context_.add_import(name, dependency(import["dependency"]));
        }
        for (const json& event : sidecar_.value("events", json::array())) {
            if (!event.is_string()) {
                error = "an event is a name";
                return false;
            }
            events_.try_emplace(event.get<std::string>(), context_.event_symbols.size());
            context_.add_event(event);
        }
        return true;
    }

    // Resolves an entry's "function" to an index. A non-object entry or a missing key becomes a
    // null name, which takes the same path as an unknown one, so the error shows what was found,
    // quoted as JSON.
    std::optional<std::size_t> function(const json& entry, std::string& error) {
        const json name = entry.is_object() ? entry.value("function", json()) : json();
        const auto found = name.is_string() ? functions_by_name_.find(name.get<std::string>()) : functions_by_name_.end();
        if (found == functions_by_name_.end()) {
            error = "no function of the object is named " + name.dump();
            return std::nullopt;
        }
        return found->second;
    }

    bool read_links(std::string& error) {
        for (const json& name : sidecar_.value("exports", json::array())) {
            // An export is a bare name, so it is wrapped in an object to share the lookup and its
            // error text with the other lists.
            const std::optional<std::size_t> index = function(json{{"function", name}}, error);
            if (!index) return false;
            context_.exported_funcs.push_back(*index);
        }
        for (const json& callback : sidecar_.value("callbacks", json::array())) {
            const std::optional<std::size_t> index = function(callback, error);
            if (!index) return false;
            // function() has already succeeded, so the callback is known to be an object and
            // value() cannot throw here.
            if (!callback.value("dependency", json()).is_string() || !callback.value("event", json()).is_string()) {
                error = "a callback needs a \"dependency\" and an \"event\"";
                return false;
            }
            std::size_t event = 0;
            context_.add_dependency_event(callback["event"], dependency(callback["dependency"]), event);
            context_.add_callback(event, *index);
        }
        // Both lists have the same shape apart from the name of their flag and the table they go
        // to, so one loop reads them. A missing flag counts as false; a missing number turns into
        // null, which number() refuses.
        for (const char* key : {"replacements", "hooks"}) {
            const bool hooks = std::string(key) == "hooks";
            for (const json& entry : sidecar_.value(key, json::array())) {
                const std::optional<std::size_t> index = function(entry, error);
                if (!index) return false;
                const std::optional<std::uint32_t> rom = number(entry.value("section_rom", json()));
                const std::optional<std::uint32_t> address = number(entry.value("guest_address", json()));
                const json flag = entry.value(hooks ? "at_return" : "force", json(false));
                if (!rom || !address || !flag.is_boolean()) {
                    error = std::string("each of the ") + key + " needs \"section_rom\" and \"guest_address\"";
                    return false;
                }
                const std::uint32_t flags = flag.get<bool>() ? 1u : 0u;
                const auto func = static_cast<std::uint32_t>(*index);
                if (hooks) {
                    context_.hooks.push_back({func, *rom, *address, flags});
                } else {
                    context_.replacements.push_back({func, *rom, *address, flags});
                }
            }
        }
        return true;
    }

    // Resolves each relocation against the laid-out addresses, patches the word in binary_ and
    // records an entry, so the mod can be moved later. In REL form the addend is stored in the
    // word being patched, so it must be read before it is overwritten.
    bool relocate(std::string& error) {
        const std::vector<ElfSymbol>& symbols = object_.symbols();
        std::vector<N64Vexil::Relocation>& relocs = context_.sections[0].relocs;
        for (std::size_t s = 0; s < object_.sections().size(); ++s) {
            // Zero-filled sections have no bytes in binary_ to patch.
            if (!placed_[s] || object_.sections()[s].type != sht_progbits) continue;
            const std::vector<ElfRelocation> list = object_.relocations_of(s);
            std::map<std::uint32_t, std::uint32_t> last_high; // symbol -> the high half's immediate
            for (std::size_t r = 0; r < list.size(); ++r) {
                const ElfRelocation& reloc = list[r];
                if (reloc.type == r_mips_none) continue;
                const std::size_t at = *placed_[s] + reloc.offset;
                const std::uint32_t place = base_ + static_cast<std::uint32_t>(at);
                const std::string where = object_.sections()[s].name + "+" + hex(reloc.offset);
                // The sum is made in 64 bits because an offset such as 0xFFFFFFFE plus 4 would
                // wrap to 2 and pass. The test must precede read_word.
                if (std::uint64_t{reloc.offset} + 4 > object_.sections()[s].size) {
                    error = "a relocation lies outside its section at " + where;
                    return false;
                }
                const ElfSymbol& symbol = symbols[reloc.symbol];
                const std::uint32_t word = read_word(binary_, at);
                if (symbol.section == 0) {
                    const auto import = imports_.find(symbol.name);
                    const auto event = events_.find(symbol.name);
                    // Only a jump may refer to an undefined symbol, and its name must be in the
                    // sidecar. A name listed both ways counts as an import. The word stays
                    // unpatched, since the target has no address in this mod.
                    if (reloc.type != N64Vexil::reloc_mips_26 || (import == imports_.end() && event == events_.end())) {
                        error = "the symbol " + symbol.name + " at " + where +
                                " is neither called as an import nor as an event of the sidecar";
                        return false;
                    }
                    const bool is_import = import != imports_.end();
                    relocs.push_back({.address = place,
                                      .symbol_index = static_cast<std::uint32_t>(is_import ? import->second : event->second),
                                      .target_section = is_import ? N64Vexil::section_import : N64Vexil::section_event,
                                      .type = reloc.type,
                                      .reference_symbol = true});
                    continue;
                }
                if (!placed(symbol.section)) {
                    error = "the symbol " + symbol.name + " at " + where + " lies in no section of the mod";
                    return false;
                }
                const std::uint32_t target_base = address_of(symbol);
                std::uint32_t value = 0;
                switch (reloc.type) {
                case N64Vexil::reloc_mips_32:
                    // The addition wraps at 32 bits, so a stored 0xFFFFFFFC acts as an addend of
                    // -4.
                    value = target_base + word;
                    write_word(binary_, at, value);
                    break;
                case N64Vexil::reloc_mips_26:
                    // The jump field counts words, so it is shifted to bytes for the sum and back
                    // for storing. A target of 0x80000120 is stored as 0x48; the top four address
                    // bits do not fit in the field.
                    value = target_base + ((word & 0x03FF'FFFFu) << 2);
                    write_word(binary_, at, (word & 0xFC00'0000u) | ((value >> 2) & 0x03FF'FFFFu));
                    break;
                case N64Vexil::reloc_mips_hi16: {
                    // The full addend takes the low half from the next low relocation of the symbol.
                    std::uint32_t low = 0;
                    for (std::size_t n = r + 1; n < list.size(); ++n) {
                        if (list[n].type == N64Vexil::reloc_mips_lo16 && list[n].symbol == reloc.symbol) {
                            // Later entries have not been patched yet, so this still reads the
                            // original low half of the addend.
                            low = read_word(binary_, *placed_[s] + list[n].offset) & 0xFFFF;
                            break;
                        }
                    }
                    // Remembers the original immediate, not the patched one, because the low
                    // halves that follow, possibly several, need it to rebuild the addend.
                    last_high[reloc.symbol] = word & 0xFFFF;
                    value = target_base + ((word & 0xFFFF) << 16) + static_cast<std::uint32_t>(static_cast<std::int16_t>(low));
                    // The low half is sign-extended when the processor adds it, so 0x8000 is added
                    // before the shift to make up for it. For 0x80018014 the high half becomes
                    // 0x8002 and the low half 0x8014, and 0x80020000 - 0x7FEC gives the address
                    // back.
                    write_word(binary_, at, (word & 0xFFFF'0000u) | (((value + 0x8000) >> 16) & 0xFFFF));
                    break;
                }
                case N64Vexil::reloc_mips_lo16: {
                    const std::uint32_t high = last_high.contains(reloc.symbol) ? last_high[reloc.symbol] : 0;
                    value = target_base + (high << 16) +
                            static_cast<std::uint32_t>(static_cast<std::int16_t>(word & 0xFFFF));
                    write_word(binary_, at, (word & 0xFFFF'0000u) | (value & 0xFFFF));
                    break;
                }
                default:
                    error = "relocation type " + std::to_string(reloc.type) + " at " + where + " is not supported";
                    return false;
                }
                // Records the resolved target, addend included, as an offset from the base. Both
                // halves of a pair carry the full offset, not just their 16 bits.
                relocs.push_back({.address = place, .target_section_offset = value - base_, .target_section = 0,
                                  .type = reloc.type});
            }
        }
        // Relocation entries may stand in any order within a section, so they are sorted by
        // address; the stable sort keeps file order for entries that share an address.
        std::stable_sort(relocs.begin(), relocs.end(),
                         [](const N64Vexil::Relocation& a, const N64Vexil::Relocation& b) { return a.address < b.address; });
        return true;
    }

    // Must hold before address_of is called, which reads the slot unchecked. The bounds test comes
    // first because reserved section numbers, such as the one for absolute symbols, normally lie
    // beyond the table.
    bool placed(std::uint16_t section) const { return section < placed_.size() && placed_[section].has_value(); }
    std::uint32_t address_of(const ElfSymbol& symbol) const { return base_ + *placed_[symbol.section] + symbol.value; }

    const ElfObject& object_;
    const json& sidecar_;
    std::uint32_t base_ = 0;
    std::vector<std::optional<std::uint32_t>> placed_;
    std::vector<std::uint8_t> binary_;
    N64Vexil::Context context_;
    std::map<std::string, std::size_t> functions_by_name_;
    std::map<std::string, std::size_t> imports_;
    std::map<std::string, std::size_t> events_;
};

} // namespace

bool pack_mod(std::span<const std::uint8_t> object_bytes, const std::string& sidecar_text, PackedMod& out,
              std::string& error) {
    ElfObject object;
    if (!ElfObject::parse(object_bytes, object, error)) return false;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test reports together with valid JSON that is not an object.
    const json sidecar = json::parse(sidecar_text, nullptr, false);
    if (sidecar.is_discarded() || !sidecar.is_object()) {
        error = "the sidecar is not a JSON object";
        return false;
    }
    // Conversions inside the steps, such as reading a value as a string, throw when the JSON type
    // differs. Catching them here turns them into the same false-with-error result as other
    // failures.
    try {
        return Packer(object, sidecar).run(out, error);
    } catch (const json::exception& exception) {
        error = std::string("the sidecar holds a value of the wrong kind: ") + exception.what();
        return false;
    }
}

} // namespace mod_pack
