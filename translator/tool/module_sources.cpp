/*
 * Translates the functions of a recipe into C texts held in memory and, as a separate step, writes
 * those texts to a folder. ModuleBuilder checks the recipe against the code blob, loads sections
 * and functions into one Context, translates them, then prints the header, host wrappers and
 * tables from that same Context. Functions are referred to by their index in the Context, so the
 * list is appended to and not reordered. A function the host replaces stays in the list, but its C
 * body calls the host table, and for some entries the translated routine is kept as a fallback.
 */
#include "translator/tool/module_sources.h"

#include "translator/c_generator.h"
#include "translator/context.h"
#include "translator/decoder_options.h"

#include "vexil/host_table.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

namespace N64Vexil::recipe {

namespace {

// How a host entry is called in place of a guest function.
enum class EntryKind {
    plain,     // the translated-function signature
    check,     // also returns whether it did the work
    hook,      // a game hook at the routine's entry: 1 did the routine's work, 0 runs the routine's body
    unpack,    // takes the packing method its calling routine handles
    unsuitable // cannot stand in for a guest function
};

// The macro turns the host table's list into a chain of name comparisons, and the kind comes from
// the entry's declared type, so changing a signature in that list reclassifies the entry here. A
// name that is not in the list gives the same result as an entry of some other type: unsuitable.
EntryKind entry_kind(std::string_view name) {
#define VEXIL_TOOL_ENTRY_KIND_(index, entry, type)                                                           \
    if (name == #entry) {                                                                                    \
        if (std::is_same_v<type, vexil_host_function_t>) return EntryKind::plain;                            \
        if (std::is_same_v<type, vexil_host_check_t>) return EntryKind::check;                               \
        if (std::is_same_v<type, vexil_host_hook_t>) return EntryKind::hook;                                 \
        if (std::is_same_v<type, vexil_host_unpack_t>) return EntryKind::unpack;                             \
        return EntryKind::unsuitable;                                                                        \
    }
    VEXIL_HOST_FUNCTIONS(VEXIL_TOOL_ENTRY_KIND_)
#undef VEXIL_TOOL_ENTRY_KIND_
    return EntryKind::unsuitable;
}

// A check entry that refuses a guest range leaves the work to the game's own routine, which then runs
// translated, and so does a game hook that answers 0; the boot copy's failure is a ROM read outside the
// image, which the game's loop could not do either, so it has no such fallback.
bool falls_back_to_guest(std::string_view entry) {
    return entry == "zanth_memcpy" || entry == "zanth_memset" || entry_kind(entry) == EntryKind::hook;
}

// Runs for each replacement before any code is generated. write_host_file relies on it: there an
// unpack entry's argument is dereferenced without a test, and the default case takes what remains
// to be a plain entry.
bool check_replacement(const HostReplacement& r, std::string& error) {
    const EntryKind kind = entry_kind(r.host_entry);
    if (kind == EntryKind::unsuitable) {
        error = fmt::format("'{}' is not a host entry that can replace the function {}", r.host_entry,
                            r.function);
        return false;
    }
    // The argument is a signed 64-bit number straight from the configuration, so both ends are
    // tested: a missing value, 0 and 3 are refused, 1 and 2 pass.
    if (kind == EntryKind::unpack && (!r.argument || *r.argument < 1 || *r.argument > 2)) {
        error = fmt::format("'{}' replaces {} only as [\"{}\", method] with method 1 or 2", r.host_entry,
                            r.function, r.host_entry);
        return false;
    }
    if (kind != EntryKind::unpack && r.argument) {
        error = fmt::format("'{}' takes no extra argument (replacing {})", r.host_entry, r.function);
        return false;
    }
    return true;
}

// Tests against plain ASCII ranges, so the result does not depend on the locale. An empty name or
// one that starts with a digit is refused.
bool is_identifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Copies four bytes in blob order without swapping them: on a little-endian host the bytes 3C 08
// 80 00 read as 0x0080083C. memcpy allows any alignment. There is no bounds check here; for listed
// functions build_context has already shown that the range lies inside the blob.
uint32_t stored_word(std::span<const uint8_t> blob, uint64_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, blob.data() + offset, 4);
    return word;
}

// Good for one run, since the context, bodies and host entries accumulate and are not reset. The
// recipe, the blob and the output are held by reference or span and must outlive the builder.
class ModuleBuilder {
public:
    ModuleBuilder(const Recipe& recipe, std::span<const uint8_t> blob, ModuleSources& sources)
        : recipe_(recipe), blob_(blob), sources_(sources) {}

    // The order matters: translate_all appends the static functions to the context, and the header
    // and the section tables must list those too. The chain stops at the first step that fails.
    bool run(std::string& error) {
        return build_context(error) && translate_all(error) && write_header() && write_host_file() &&
               write_tables(error);
    }

private:
    bool build_context(std::string& error) {
        context_.rom.assign(blob_.begin(), blob_.end());
        for (const RecipeSection& s : recipe_.sections) {
            // The sum is made in 64 bits. With rom 0xFFFFFFF0 and size 0x20 a 32-bit sum would
            // wrap to 0x10 and pass; here it is 0x100000010 and is refused.
            if (uint64_t{s.rom} + s.size > blob_.size()) {
                error = fmt::format(
                    "section {} (0x{:X} bytes at 0x{:X}) lies outside the code blob of 0x{:X} bytes", s.name,
                    s.size, s.rom, blob_.size());
                return false;
            }
            Section section;
            section.rom_addr = s.rom;
            section.ram_addr = s.vram;
            section.size = s.size;
            section.name = s.name;
            context_.sections.push_back(std::move(section));
            // Keeps section_functions parallel to sections, so that one section index serves both.
            context_.section_functions.emplace_back();
        }
        // Keyed by the name used in the symbol file, not by the generated C name. The pointers
        // lead into the recipe, which stays unchanged during the run.
        std::unordered_map<std::string, const HostReplacement*> replaced;
        for (const HostReplacement& r : recipe_.host_functions) {
            if (!check_replacement(r, error)) return false;
            replaced.emplace(r.function, &r);
        }
        std::set<std::string> used_names;
        std::set<std::string> replaced_found;
        for (const RecipeFunction& f : recipe_.functions) {
            // The copy loop below reads whole words. A size of 6 would make it read 8 bytes, past
            // the range that the section check covers.
            if (f.size == 0 || f.size % 4 != 0) {
                error = fmt::format("function {} at 0x{:08X} has size 0x{:X}, not a positive multiple of 4",
                                    f.name, f.vram, f.size);
                return false;
            }
            std::optional<uint16_t> section_index;
            // The first section in recipe order that holds the whole function is taken. For a
            // section at 0x80100000 of size 0x100, a function at 0x801000F0 fits with size 0x10
            // but not with size 0x14.
            for (std::size_t s = 0; s < recipe_.sections.size() && !section_index; ++s) {
                const RecipeSection& section = recipe_.sections[s];
                if (f.vram >= section.vram &&
                    uint64_t{f.vram} + f.size <= uint64_t{section.vram} + section.size)
                    section_index = static_cast<uint16_t>(s);
            }
            if (!section_index) {
                error = fmt::format("function {} at 0x{:08X} lies in no section", f.name, f.vram);
                return false;
            }
            const RecipeSection& section = recipe_.sections[*section_index];
            Function function;
            function.vram = f.vram;
            // The distance from the section start is the same in memory and in the blob: with rom
            // 0x1000 and vram 0x80100000, a function at 0x80100040 is read from 0x1040.
            function.rom = section.rom + (f.vram - section.vram);
            function.section_index = *section_index;
            for (uint32_t i = 0; i < f.size; i += 4)
                function.words.push_back(stored_word(blob_, function.rom + i));
            // The prefix keeps a game function called main from clashing with the C one. A name C
            // cannot spell, such as "a.b" at 0x80100040, becomes vx_func_80100040.
            std::string name = is_identifier(f.name) ? "vx_" + f.name : fmt::format("vx_func_{:08X}", f.vram);
            // Names must be unique because each becomes a C function with external linkage. A
            // second "foo" at 0x80100040 becomes vx_foo_80100040; if that is taken too, the next
            // try appends to it and gives vx_foo_80100040_801000401.
            for (int copy = 0; used_names.contains(name); ++copy)
                name = fmt::format("{}_{:08X}{}", name, f.vram, copy == 0 ? "" : std::to_string(copy));
            used_names.insert(name);
            function.name = name;
            if (auto host = replaced.find(f.name); host != replaced.end()) {
                replaced_found.insert(f.name);
                // The key is the index this function is about to receive, so this must come before
                // add_function.
                host_entries_.emplace(context_.functions.size(), *host->second);
            }
            if (f.name == recipe_.entry) entry_name_ = name;
            add_function(std::move(function));
        }
        // A replacement whose name matches no function is an error, so a misspelt name does not
        // silently leave the game's own routine in use.
        for (const HostReplacement& r : recipe_.host_functions) {
            if (!replaced_found.contains(r.function)) {
                error = fmt::format("the host replaces {}, which the symbol file does not list", r.function);
                return false;
            }
        }
        if (entry_name_.empty()) {
            error = fmt::format("the entry function {} is not in the symbol file", recipe_.entry);
            return false;
        }
        return true;
    }

    // Appends the function and enters its index in the lookups by address and by section. The
    // index is taken before the push, and the function is moved last because its address and
    // section are read first.
    void add_function(Function function) {
        const std::size_t index = context_.functions.size();
        context_.functions_by_vram[function.vram].push_back(index);
        context_.section_functions[function.section_index].push_back(index);
        context_.functions.push_back(std::move(function));
    }

    // Appends the C text to bodies_ only on success. Addresses that need a function of their own
    // are gathered in statics_, which must already have one list per section.
    bool translate_one(std::size_t index, std::string& error) {
        std::ostringstream text;
        if (!translate_function_to_c(context_, index, text, statics_)) {
            const Function& f = context_.functions[index];
            error = fmt::format("cannot translate {} at 0x{:08X}", f.name, f.vram);
            return false;
        }
        bodies_.push_back(text.str());
        return true;
    }

    // Calls into the middle of a function need a function of their own from that address on.
    bool translate_static_functions(std::string& error) {
        // Works in rounds, because translating a static function can bring up further addresses.
        // Each round first moves the new addresses to pending and empties the lists, since
        // translate_one may add to them while pending is worked through. The done set keeps a
        // section and address pair from being generated twice under the same C name, and lets the
        // loop end once a round finds nothing new.
        std::set<std::pair<uint16_t, uint32_t>> done;
        while (true) {
            std::vector<std::pair<uint16_t, uint32_t>> pending;
            for (std::size_t s = 0; s < statics_.size(); ++s) {
                for (uint32_t address : statics_[s])
                    if (done.insert({static_cast<uint16_t>(s), address}).second)
                        pending.emplace_back(static_cast<uint16_t>(s), address);
                statics_[s].clear();
            }
            if (pending.empty()) return true;
            for (auto [section_index, address] : pending) {
                const Section& section = context_.sections[section_index];
                // The end is the nearest of the section end, the end of a function that contains
                // the address, and the start of a function after it. With one function from
                // 0x80100000 to 0x80100040, a call to 0x80100020 gives a static function of 0x20
                // bytes, or 8 words.
                uint64_t end = uint64_t{section.ram_addr} + section.size;
                for (std::size_t other : context_.section_functions[section_index]) {
                    const Function& f = context_.functions[other];
                    const uint64_t f_end = uint64_t{f.vram} + 4 * f.words.size();
                    if (f.vram <= address && address < f_end) end = std::min(end, f_end);
                    if (f.vram > address) end = std::min<uint64_t>(end, f.vram);
                }
                Function function;
                function.vram = address;
                function.rom = section.rom_addr + (address - section.ram_addr);
                function.section_index = section_index;
                // The section index is part of the name because sections may share an address
                // range. Listed functions have names starting with vx_, so the two groups cannot
                // collide.
                function.name = fmt::format("static_{}_{:08X}", section_index, address);
                for (uint64_t a = address; a + 4 <= end; a += 4)
                    function.words.push_back(stored_word(blob_, function.rom + (a - address)));
                const std::size_t index = context_.functions.size();
                add_function(std::move(function));
                if (!translate_one(index, error)) return false;
                ++sources_.static_functions;
            }
        }
    }

    // Translates the listed functions, then the static ones, then splits the bodies into files. A
    // replaced function without a fallback gets no translated body, but stays in the context for
    // the header and the tables.
    bool translate_all(std::string& error) {
        configure_decoder_for_translation();
        statics_.assign(context_.sections.size(), {});
        // Taken before any static function is appended; those are translated where they are
        // created.
        const std::size_t listed = context_.functions.size();
        for (std::size_t i = 0; i < listed; ++i) {
            auto host = host_entries_.find(i);
            if (host == host_entries_.end()) {
                if (!translate_one(i, error)) return false;
                ++sources_.translated;
            } else if (falls_back_to_guest(host->second.host_entry)) {
                // The game's own routine, under its own name, for the host's refusals.
                Function& f = context_.functions[i];
                const std::string name = f.name;
                // The rename lasts for this one translation, so the body is defined under the
                // guest name while the wrapper in funcs_host.c takes the normal one. The name is
                // put back before the result is tested, since the header, wrapper and tables read
                // it later.
                f.name = guest_name(name);
                const bool ok = translate_one(i, error);
                f.name = name;
                if (!ok) return false;
                ++sources_.translated;
            }
        }
        if (!translate_static_functions(error)) return false;
        sources_.host_functions = host_entries_.size();

        const std::size_t per_file = recipe_.functions_per_file;
        // With 250 bodies and 100 per file this gives funcs_0.c and funcs_1.c with 100 each and
        // funcs_2.c with 50. The step must be at least 1 or the loop would not advance;
        // parse_config refuses 0.
        for (std::size_t first = 0, file = 0; first < bodies_.size(); first += per_file, ++file) {
            std::string text = "#include \"funcs.h\"\n\n";
            for (std::size_t i = first; i < std::min(bodies_.size(), first + per_file); ++i)
                text += bodies_[i] + "\n";
            sources_.files.push_back({fmt::format("funcs_{}.c", file), std::move(text)});
        }
        return true;
    }

    bool write_header() {
        std::string text = "/* Translated game code: every function and the tables that describe them. */\n"
                           "#ifndef VEXIL_TRANSLATED_FUNCS_H\n#define VEXIL_TRANSLATED_FUNCS_H\n\n"
                           "#include \"vexil/generated_macros.h\"\n#include \"vexil/section_table.h\"\n\n"
                           "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
        for (const Function& f : context_.functions)
            text += fmt::format("void {}(uint8_t* rdram, vexil_context* ctx);\n", f.name);
        // Guest names are declared just for entries with a fallback, since the other replaced
        // functions have no translated body to declare.
        for (const auto& [index, replacement] : host_entries_)
            if (falls_back_to_guest(replacement.host_entry))
                text += fmt::format("void {}(uint8_t* rdram, vexil_context* ctx);\n",
                                    guest_name(context_.functions[index].name));
        text += "\nextern vexil_section_record vexil_sections[];\n"
                "extern const uint64_t vexil_section_count;\n"
                "extern const uint32_t vexil_overlay_index[];\n"
                "extern const uint64_t vexil_overlay_index_count;\n"
                "extern const vexil_host_function_t vexil_boot_entry;\n"
                "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
        sources_.files.push_back({"funcs.h", std::move(text)});
        return true;
    }

    // Each wrapper has the replaced function's normal name and signature, so it can stand in the
    // tables like a translated function. The map is ordered by index, which keeps the output the
    // same from run to run.
    bool write_host_file() {
        std::string text =
            "/* Console-library functions the host replaces: each calls its host table entry. */\n"
            "#include \"funcs.h\"\n\n";
        for (const auto& [index, r] : host_entries_) {
            const std::string& name = context_.functions[index].name;
            std::string body;
            switch (entry_kind(r.host_entry)) {
            case EntryKind::check:
            case EntryKind::hook:
                // With a fallback the wrapper tests the host's answer and runs the guest routine
                // on 0. For a check entry without one the answer is dropped, and the cast to void
                // says so in the C code.
                body = falls_back_to_guest(r.host_entry)
                           ? fmt::format("    if (!vexil_host->{}(rdram, ctx)) {}(rdram, ctx);\n",
                                         r.host_entry, guest_name(name))
                           : fmt::format("    (void)vexil_host->{}(rdram, ctx);\n", r.host_entry);
                break;
            case EntryKind::unpack:
                body = fmt::format("    vexil_host->{}(rdram, ctx, {});\n", r.host_entry, *r.argument);
                break;
            default:
                body = fmt::format("    vexil_host->{}(rdram, ctx);\n", r.host_entry);
                break;
            }
            text += fmt::format("VEXIL_FUNC void {}(uint8_t* rdram, vexil_context* ctx) {{\n{}}}\n\n", name,
                                body);
        }
        sources_.files.push_back({"funcs_host.c", std::move(text)});
        return true;
    }

    // Prints one function array per section, then the section records that point to them, the
    // overlay index and the boot entry. Function offsets are relative to the section's address,
    // and sizes are in bytes, four per word.
    bool write_tables(std::string&) {
        std::string text = "/* The sections of the translated code and the functions in each. */\n"
                           "#include \"funcs.h\"\n\n";
        std::vector<std::size_t> counts(context_.sections.size(), 0);
        for (std::size_t s = 0; s < context_.sections.size(); ++s) {
            // Sorts a copy, so the context keeps its own order. Static functions were appended
            // after the listed ones and would otherwise stand out of address order; functions at
            // the same address keep the order in which they were added.
            std::vector<std::size_t> members = context_.section_functions[s];
            std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
                return context_.functions[a].vram < context_.functions[b].vram;
            });
            counts[s] = members.size();
            // C has no empty arrays, so a section without functions gets none, and its record
            // below holds 0 for the pointer and the count.
            if (members.empty()) continue;
            text += fmt::format("static const vexil_function_record section_{}_functions[] = {{\n", s);
            for (std::size_t index : members) {
                const Function& f = context_.functions[index];
                text += fmt::format("    {{{}, 0x{:X}u, 0x{:X}u}},\n", f.name,
                                    f.vram - context_.sections[s].ram_addr, 4 * f.words.size());
            }
            text += "};\n\n";
        }
        text += "vexil_section_record vexil_sections[] = {\n";
        for (std::size_t s = 0; s < context_.sections.size(); ++s) {
            const Section& section = context_.sections[s];
            text += fmt::format("    {{0x{:X}u, 0x{:X}u, 0x{:X}u, 0, {}, {}, 0, 0, {}}},\n", section.rom_addr,
                                section.ram_addr, section.size,
                                counts[s] != 0 ? fmt::format("section_{}_functions", s) : std::string("0"),
                                counts[s], s);
        }
        // Keeps the initializer from being empty when there are no sections. The count printed
        // below is still 0, so the filler record is not part of the table; the overlay index does
        // the same.
        if (context_.sections.empty()) text += "    {0},\n";
        text += "};\n";
        text += fmt::format("const uint64_t vexil_section_count = {};\n\n", context_.sections.size());
        text += "/* Overlay number n is the recipe's section n. */\nconst uint32_t vexil_overlay_index[] = {";
        for (std::size_t s = 0; s < context_.sections.size(); ++s)
            text += fmt::format("{}{}", s == 0 ? "" : ", ", s);
        if (context_.sections.empty()) text += "0";
        text += "};\n";
        text += fmt::format("const uint64_t vexil_overlay_index_count = {};\n\n", context_.sections.size());
        // The C name found by build_context, which fails when there is none. If the host replaces
        // the entry function, this is the wrapper's name.
        text += fmt::format("const vexil_host_function_t vexil_boot_entry = {};\n", entry_name_);
        sources_.files.push_back({"funcs_sections.c", std::move(text)});
        return true;
    }

    // The translation, the header and the wrappers all take the name from here, so definition,
    // declaration and call agree.
    static std::string guest_name(const std::string& name) { return name + "_guest"; }

    const Recipe& recipe_;
    std::span<const uint8_t> blob_;
    ModuleSources& sources_;
    Context context_;
    std::map<std::size_t, HostReplacement> host_entries_; // function index -> its host entry
    // One list per section of addresses that still need a static function; emptied at the start of
    // each round.
    std::vector<std::vector<uint32_t>> statics_;
    // The C text of each translated function in translation order, listed functions before static
    // ones. It is not indexed like context_.functions, because replaced functions may have no
    // body.
    std::vector<std::string> bodies_;
    // The C name of the recipe's entry function. Empty means not found yet, which build_context
    // reports as an error.
    std::string entry_name_;
};

} // namespace

// Clears the output first, so results of an earlier call do not mix in. After a failure it may
// hold partial counts or files and should not be written out.
bool generate_module_sources(const Recipe& recipe, std::span<const uint8_t> code_blob, ModuleSources& sources,
                             std::string& error) {
    sources = ModuleSources{};
    return ModuleBuilder(recipe, code_blob, sources).run(error);
}

bool write_module_sources(const std::filesystem::path& folder, const ModuleSources& sources,
                          std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = fmt::format("cannot create {}: {}", folder.string(), ec.message());
        return false;
    }
    // Names written in this run; the clean-up at the end spares them.
    std::unordered_set<std::string> written;
    for (const SourceFile& file : sources.files) {
        const std::filesystem::path target = folder / file.name;
        const std::filesystem::path temporary = folder / (file.name + ".tmp");
        {
            // Binary mode keeps the line ends as generated on every platform. The stream is closed
            // before it is tested, so a failed open, write or final flush is caught by the one
            // check.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(file.text.data(), static_cast<std::streamsize>(file.text.size()));
            out.close();
            if (!out) {
                std::filesystem::remove(temporary, ec);
                error = fmt::format("cannot write {}", temporary.string());
                return false;
            }
        }
        // Replaces an existing target in one step, so a failed write leaves the previous file as
        // it was instead of a half-written one.
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            error = fmt::format("cannot write {}", target.string());
            return false;
        }
        written.insert(file.name);
    }
    // Reached only after all new files are in place. If an earlier run made funcs_0.c to funcs_4.c
    // and this one stops at funcs_2.c, the last two are removed; left there, they could define the
    // same functions again in a build that takes in the whole folder. funcs.h does not match the
    // pattern, and a failed removal is not reported.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("funcs_") && name.ends_with(".c") && !written.contains(name))
            std::filesystem::remove(entry.path(), ec);
    }
    return true;
}

} // namespace N64Vexil::recipe
