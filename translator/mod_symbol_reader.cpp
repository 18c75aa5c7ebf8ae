// Reader of the mod symbol file. Every count from the file is checked against the bytes that remain
// before anything is sized by it, every bound is computed in 64 bits, and indices from the file are
// checked against the lists they index.
#include "translator/mod_symbols.h"
#include "translator/symbol_file_messages.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace N64Vexil {

namespace {

// Exactly 8 bytes with no terminator, so sizeof gives the length to compare.
constexpr char magic[8] = {'N', '6', '4', 'V', 'S', 'Y', 'M', 'S'};
constexpr uint32_t supported_version = 1;

// Header count positions (u32 words of the 40-byte header).
enum HeaderField : std::size_t {
    // The order is the order of the words in the file: run copies header word k into counts_[k],
    // so a field moved or inserted here changes the meaning of those after it.
    h_sections,
    h_dependencies,
    h_imports,
    h_dependency_events,
    h_replacements,
    h_exports,
    h_callbacks,
    h_events,
    h_hooks,
    h_string_data_size,
};

// Both special targets also have target_local_bit set, so they have to be tested before that bit
// is.
constexpr uint32_t target_event = 0xFFFFFFFD;
constexpr uint32_t target_import = 0xFFFFFFFE;
constexpr uint32_t target_local_bit = 0x80000000;

// Flushes so that the line leaves the output buffer at once.
void report_line(const char* text) {
    std::puts(text);
    std::fflush(stdout);
}

// Reads the file once from front to back: the read_ methods share cursor_, and each starts where
// the one before it stopped. The parser keeps references and views, so the file bytes, the section
// map and the context must outlive it. A failed run leaves the context partly filled.
class Parser {
public:
    Parser(std::span<const uint8_t> data, const SectionRomMap& rom_map, Context& context,
           std::size_t image_size)
        : data_(data), rom_map_(rom_map), ctx_(context), image_size_(image_size) {}

    bool run();
    // Meaningful after run. A function outside the image sets this flag without making the parse
    // fail.
    bool function_outside_image() const { return function_outside_image_; }

private:
    // How many records of `record_size` bytes the rest of the file could hold: the most room worth
    // reserving for a count from the file.
    std::size_t room_for(uint64_t count, std::size_t record_size) const {
        // With 100 bytes left and 28-byte records, a count of 4 billion reserves room for 3. The
        // cursor must not be past the end, because the unsigned subtraction would wrap.
        return static_cast<std::size_t>(std::min<uint64_t>(count, (data_.size() - cursor_) / record_size));
    }
    // The name at (start, size) of the string data, if it lies inside it.
    std::optional<std::string> name(uint32_t start, uint32_t size) const {
        // The sum is taken in 64 bits: start 0xFFFFFFFF with size 2 gives 0x100000001 and is
        // rejected, where 32 bits would wrap to 1. A size of 0 is accepted up to and including the
        // end of the data.
        if (uint64_t{start} + size > strings_.size()) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(strings_.data()) + start, size);
    }

    bool read_sections();
    bool read_section(std::size_t index);
    bool read_dependencies();
    bool read_imports();
    bool read_dependency_events();
    bool read_replacements_and_exports();
    bool read_callbacks();
    bool read_events_and_hooks();

    std::span<const uint8_t> data_;
    const SectionRomMap& rom_map_;
    Context& ctx_;
    std::size_t image_size_;
    // Starts past the 12-byte prefix, the magic and the version, which load_mod_symbol_file
    // checks.
    std::size_t cursor_ = 12;
    uint32_t counts_[10] = {};
    // A view into data_, not a copy; the names taken from it are copied out by name.
    std::span<const uint8_t> strings_;
    bool function_outside_image_ = false;
    // Repeated names in the file merge into their first entry; these map each record position of the
    // dependency and dependency-event tables onto the merged index, so later records that count by
    // position land on the right entry.
    std::vector<std::size_t> dependency_of_position_;
    std::vector<std::size_t> dependency_event_of_position_;
};

// Reads the header and the string data that follows it, then the tables in file order. The string
// data has to come first because name checks against it.
bool Parser::run() {
    auto header = read_records<40>(data_, cursor_, 1);
    if (!header) return false;
    for (std::size_t k = 0; k < 10; ++k) counts_[k] = header->word(0, k);
    // The header ends at byte 52, so string data of a multiple of 4 bytes keeps the tables after
    // it at offsets that are multiples of 4.
    if (counts_[h_string_data_size] % 4 != 0) {
        reportSymbolFileMessage("String data size of %zu is not a multiple of 4\n",
                                std::size_t{counts_[h_string_data_size]});
        return false;
    }
    auto strings = read_records<1>(data_, cursor_, counts_[h_string_data_size]);
    if (!strings) return false;
    strings_ = std::span<const uint8_t>(strings->bytes(), strings->size());

    // The numbers passed here are the record sizes that the read_ methods use. Each reserve is
    // bounded by all the bytes that remain, so it is an upper limit and not a check; the counts
    // are checked when the tables are read.
    ctx_.sections.reserve(room_for(counts_[h_sections], 28));
    ctx_.dependencies_by_name.reserve(room_for(counts_[h_dependencies], 12));
    ctx_.import_symbols.reserve(room_for(counts_[h_imports], 12));
    ctx_.dependency_events.reserve(room_for(counts_[h_dependency_events], 12));
    ctx_.callbacks.reserve(room_for(counts_[h_callbacks], 8));
    ctx_.event_symbols.reserve(room_for(counts_[h_events], 8));
    ctx_.hooks.reserve(room_for(counts_[h_hooks], 16));

    // The order follows the file and the needs of the later tables: imports use the dependency
    // positions, exports and callbacks use the functions read with the sections, and callbacks use
    // the dependency-event positions. The first failure stops the chain, and bytes left over after
    // the hooks also make the file malformed.
    return read_sections() && read_dependencies() && read_imports() && read_dependency_events() &&
           read_replacements_and_exports() && read_callbacks() && read_events_and_hooks() &&
           cursor_ == data_.size();
}

bool Parser::read_sections() {
    // A section's functions and relocations follow its record directly, so the sections cannot be
    // read as one array of records.
    for (std::size_t i = 0; i < counts_[h_sections]; ++i) {
        if (!read_section(i)) return false;
    }
    return true;
}

bool Parser::read_section(std::size_t index) {
    auto record = read_records<28>(data_, cursor_, 1);
    if (!record) return false;
    // The reference stays good for the whole method, since no further section is added before it
    // returns.
    Section& section = ctx_.sections.emplace_back();
    uint32_t flags = record->word(0, 0);
    section.rom_addr = record->word(0, 1);
    section.ram_addr = record->word(0, 2);
    section.size = record->word(0, 3);
    section.bss_size = record->word(0, 4);
    uint32_t function_count = record->word(0, 5);
    uint32_t reloc_count = record->word(0, 6);
    section.name = "mod_section_" + std::to_string(index);
    section.relocatable = true;
    section.fixed_address = (flags & 1) != 0;
    section.globally_loaded = (flags & 2) != 0;
    // The two flags have to agree: low bits 0 (neither) and 3 (both) pass, 1 is rejected here and
    // 2 by the next check.
    if (section.fixed_address && !section.globally_loaded) {
        report_line("Fixed address sections that aren't globally loaded aren't currently supported");
        return false;
    }
    if (section.globally_loaded && !section.fixed_address) {
        report_line("A globally loaded section must have a fixed address");
        return false;
    }

    // The functions come before the relocations in the file, so these two reads cannot be swapped.
    auto funcs = read_records<8>(data_, cursor_, function_count);
    if (!funcs) {
        reportSymbolFileMessage("Failed to read funcs (count: %u)\n", function_count);
        return false;
    }
    auto relocs = read_records<16>(data_, cursor_, reloc_count);
    if (!relocs) {
        reportSymbolFileMessage("Failed to read relocs (count: %u)\n", reloc_count);
        return false;
    }

    // All sections share one function list. If the sections before this one hold 3 functions, its
    // function 0 has index 3, and that running index is what exports and callbacks refer to.
    std::size_t first_function = ctx_.functions.size();
    ctx_.functions.resize(first_function + funcs->size());
    section.relocs.resize(relocs->size());

    for (std::size_t k = 0; k < funcs->size(); ++k) {
        uint32_t offset = funcs->word(k, 0);
        uint32_t size = funcs->word(k, 1);
        // Added in 64 bits so that a large offset cannot wrap back into the image: 0xFFFFFFF0 +
        // 0x20 gives 0x100000010, not 0x10.
        uint64_t image_offset = uint64_t{offset} + section.rom_addr;
        if (image_offset % 4 != 0) {
            reportSymbolFileMessage("Function %zu in section %zu file offset is not a multiple of 4\n", k,
                                    index);
            return false;
        }
        // The size is later divided by 4 to get the number of instruction words, so it must divide
        // evenly.
        if (size % 4 != 0) {
            reportSymbolFileMessage("Function %zu in section %zu size is not a multiple of 4\n", k, index);
            return false;
        }
        Function& function = ctx_.functions[first_function + k];
        function.vram = offset + section.ram_addr;
        function.rom = static_cast<uint32_t>(image_offset);
        // Words are sized only once the function is known to lie inside the code image, so that a
        // record cannot make the reader allocate more than the image holds.
        if (image_offset > UINT32_MAX || image_offset + size > image_size_) {
            // Parsing goes on, so a fault found later in the file is still reported as malformed.
            // The flag decides the result only when the rest of the file parses.
            function_outside_image_ = true;
        } else {
            // Zeros hold the place until load_mod_symbol_file copies the image bytes in.
            function.words.assign(size / 4, 0);
        }
        function.section_index = static_cast<uint16_t>(index);
        // One address may belong to several functions, so each address keeps a list of indices in
        // file order.
        ctx_.functions_by_vram[function.vram].push_back(first_function + k);
    }

    // The fourth word of a relocation selects the kind of target, and that decides whether the
    // third word is a symbol index or an offset into the target section.
    for (std::size_t j = 0; j < relocs->size(); ++j) {
        Relocation& reloc = section.relocs[j];
        // The file gives the address relative to the section; the context holds it as a full
        // address.
        reloc.address = relocs->word(j, 0) + section.ram_addr;
        reloc.type = static_cast<uint8_t>(relocs->word(j, 1) & 0xFF);
        uint32_t third = relocs->word(j, 2);
        uint32_t target = relocs->word(j, 3);
        // This test must stay ahead of the local-bit test: 0xFFFFFFFE has bit 31 set and would
        // otherwise be taken for local section 0xFFFE.
        if (target == target_event || target == target_import) {
            reloc.target_section = target == target_event ? section_event : section_import;
            reloc.symbol_index = third;
            reloc.target_section_offset = 0;
            reloc.reference_symbol = true;
        } else if ((target & target_local_bit) != 0) {
            // The low 16 bits are the section's index in this file, so 0x80000002 means section 2.
            uint16_t local = static_cast<uint16_t>(target & 0xFFFF);
            // Compared with the header's count and not with the sections read so far, so that a
            // relocation can point at a section that comes later in the file.
            if (local >= counts_[h_sections]) {
                reportSymbolFileMessage(
                    "Reloc %zu in section %zu references local section %u, but only %zu exist\n", j, index,
                    unsigned{local}, std::size_t{counts_[h_sections]});
                return false;
            }
            reloc.target_section = local;
            reloc.target_section_offset = third;
            reloc.reference_symbol = false;
        } else {
            // What remains is the ROM address of a section outside this file. The map turns it
            // into that section's index, and an address it does not hold fails the parse.
            auto found = rom_map_.find(target);
            if (found == rom_map_.end()) {
                reportSymbolFileMessage(
                    "Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                    "original section\n",
                    j, index, target);
                return false;
            }
            reloc.target_section = found->second;
            reloc.target_section_offset = third;
            reloc.reference_symbol = true;
        }
    }
    // The translator walks relocations with a cursor in address order.
    std::stable_sort(section.relocs.begin(), section.relocs.end(),
                     [](const Relocation& a, const Relocation& b) { return a.address < b.address; });
    return true;
}

bool Parser::read_dependencies() {
    auto records = read_records<12>(data_, cursor_, counts_[h_dependencies]);
    if (!records) {
        reportSymbolFileMessage("Failed to read dependencies (count: %zu)\n",
                                std::size_t{counts_[h_dependencies]});
        return false;
    }
    dependency_of_position_.reserve(records->size());
    for (std::size_t k = 0; k < records->size(); ++k) {
        // The name's start and size are words 1 and 2 here, whereas imports and events begin with
        // them.
        uint32_t start = records->word(k, 1);
        uint32_t size = records->word(k, 2);
        auto dependency = name(start, size);
        if (!dependency) {
            reportSymbolFileMessage(
                "Dependency %zu has a name start of %u and size of %u, which extend beyond the string "
                "data's total size of %zu\n",
                k, start, size, strings_.size());
            return false;
        }
        // try_emplace leaves an existing entry alone, so a repeated name yields the index of its
        // first occurrence, and a new name gets the next free index.
        auto [it, added] = ctx_.dependencies_by_name.try_emplace(*dependency, ctx_.dependencies.size());
        if (added) {
            ctx_.dependencies.push_back(*dependency);
            // The two per-dependency tables are indexed like dependencies, so they grow together
            // with it.
            ctx_.dependency_events_by_name.resize(ctx_.dependencies.size());
            ctx_.dependency_imports_by_name.resize(ctx_.dependencies.size());
        }
        // One entry is added per record, repeated or not: the names a, b, a give 0, 1, 0.
        dependency_of_position_.push_back(it->second);
    }
    return true;
}

bool Parser::read_imports() {
    auto records = read_records<12>(data_, cursor_, counts_[h_imports]);
    if (!records) {
        reportSymbolFileMessage("Failed to read imports (count: %zu)\n", std::size_t{counts_[h_imports]});
        return false;
    }
    for (std::size_t k = 0; k < records->size(); ++k) {
        uint32_t start = records->word(k, 0);
        uint32_t size = records->word(k, 1);
        uint32_t dependency = records->word(k, 2);
        auto import = name(start, size);
        if (!import) {
            reportSymbolFileMessage(
                "Import %zu has a name start of %u and size of %u, which extend beyond the string data's "
                "total size of %zu\n",
                k, start, size, strings_.size());
            return false;
        }
        // read_dependencies stored one position for each counted record, so a value below the
        // count is also a valid index into dependency_of_position_.
        if (dependency >= counts_[h_dependencies]) {
            reportSymbolFileMessage(
                "Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", k,
                dependency, std::size_t{counts_[h_dependencies]});
            return false;
        }
        // The position from the file is translated to the merged index, so imports from two
        // records with the same name belong to one dependency.
        ctx_.add_import(std::move(*import), dependency_of_position_[dependency]);
    }
    return true;
}

bool Parser::read_dependency_events() {
    auto records = read_records<12>(data_, cursor_, counts_[h_dependency_events]);
    if (!records) {
        reportSymbolFileMessage("Failed to read dependency events (count: %zu)\n",
                                std::size_t{counts_[h_dependency_events]});
        return false;
    }
    dependency_event_of_position_.reserve(records->size());
    for (std::size_t k = 0; k < records->size(); ++k) {
        uint32_t start = records->word(k, 0);
        uint32_t size = records->word(k, 1);
        uint32_t dependency = records->word(k, 2);
        auto event = name(start, size);
        if (!event) {
            reportSymbolFileMessage(
                "Dependency event %zu has a name start of %u and size of %u, which extend beyond the "
                "string data's total size of %zu\n",
                k, start, size, strings_.size());
            return false;
        }
        std::size_t index = 0;
        // The range test runs first and guards the lookup in the call after it. On success the
        // call gives back, through index, the entry that this record stands for.
        if (dependency >= dependency_of_position_.size() ||
            !ctx_.add_dependency_event(std::move(*event), dependency_of_position_[dependency], index)) {
            return false;
        }
        // Callbacks name their event by its position in this table, so each record needs an entry
        // even when its event was merged.
        dependency_event_of_position_.push_back(index);
    }
    return true;
}

bool Parser::read_replacements_and_exports() {
    auto replacements = read_records<16>(data_, cursor_, counts_[h_replacements]);
    if (!replacements) {
        reportSymbolFileMessage("Failed to read replacements (count: %zu)\n",
                                std::size_t{counts_[h_replacements]});
        return false;
    }
    ctx_.replacements.resize(replacements->size());
    for (std::size_t k = 0; k < replacements->size(); ++k) {
        ctx_.replacements[k] = {replacements->word(k, 0), replacements->word(k, 1), replacements->word(k, 2),
                                replacements->word(k, 3)};
    }

    auto exports = read_records<12>(data_, cursor_, counts_[h_exports]);
    if (!exports) {
        reportSymbolFileMessage("Failed to read exports (count: %zu)\n", std::size_t{counts_[h_exports]});
        return false;
    }
    // Indexed by the export's position in the file; the loop fills in the function that each one
    // names.
    ctx_.exported_funcs.assign(exports->size(), 0);
    for (std::size_t t = 0; t < exports->size(); ++t) {
        uint32_t function_index = exports->word(t, 0);
        uint32_t start = exports->word(t, 1);
        uint32_t size = exports->word(t, 2);
        // The sections were read earlier, so the function list is complete and the index runs over
        // all of them.
        if (function_index >= ctx_.functions.size()) {
            reportSymbolFileMessage(
                "Export %zu has a function index of %u, but the symbol file only has %zu functions\n", t,
                function_index, ctx_.functions.size());
            return false;
        }
        auto export_name = name(start, size);
        if (!export_name) {
            reportSymbolFileMessage(
                "Export %zu has a name start of %u and size of %u, which extend beyond the string data's "
                "total size of %zu\n",
                t, start, size, strings_.size());
            return false;
        }
        Function& function = ctx_.functions[function_index];
        // read_section leaves function names empty, so a name found here was set by an earlier
        // export. The check keeps a second export from replacing it.
        if (!function.name.empty()) {
            reportSymbolFileMessage("Function %u is exported twice (%s and %s)\n", function_index,
                                    function.name.c_str(), export_name->c_str());
            return false;
        }
        ctx_.exported_funcs[t] = function_index;
        function.name = std::move(*export_name);
    }
    return true;
}

bool Parser::read_callbacks() {
    auto records = read_records<8>(data_, cursor_, counts_[h_callbacks]);
    if (!records) {
        reportSymbolFileMessage("Failed to read callbacks (count: %zu)\n", std::size_t{counts_[h_callbacks]});
        return false;
    }
    for (std::size_t k = 0; k < records->size(); ++k) {
        uint32_t event = records->word(k, 0);
        uint32_t function_index = records->word(k, 1);
        // read_dependency_events stored one index per record, so this bound also covers the lookup
        // in dependency_event_of_position_ below.
        if (event >= counts_[h_dependency_events]) {
            reportSymbolFileMessage(
                "Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                "specified\n",
                k, event, std::size_t{counts_[h_dependency_events]});
            return false;
        }
        if (function_index >= ctx_.functions.size()) {
            reportSymbolFileMessage("Callback %zu uses function %u, but only %zu functions were specified\n",
                                    k, function_index, ctx_.functions.size());
            return false;
        }
        // Callbacks on two positions that were merged are added to the same event.
        if (!ctx_.add_callback(dependency_event_of_position_[event], function_index)) {
            reportSymbolFileMessage("Failed to add callback %zu\n", k);
            return false;
        }
    }
    return true;
}

bool Parser::read_events_and_hooks() {
    auto events = read_records<8>(data_, cursor_, counts_[h_events]);
    if (!events) {
        reportSymbolFileMessage("Failed to read events (count: %zu)\n", std::size_t{counts_[h_events]});
        return false;
    }
    for (std::size_t k = 0; k < events->size(); ++k) {
        uint32_t start = events->word(k, 0);
        uint32_t size = events->word(k, 1);
        auto event = name(start, size);
        if (!event) {
            reportSymbolFileMessage(
                "Event %zu has a name start of %u and size of %u, which extend beyond the string data's "
                "total size of %zu\n",
                k, start, size, strings_.size());
            return false;
        }
        // Events are added in file order.
        ctx_.add_event(std::move(*event));
    }

    // The hooks are the last table; run then requires the cursor to be at the end of the file.
    auto hooks = read_records<16>(data_, cursor_, counts_[h_hooks]);
    if (!hooks) {
        reportSymbolFileMessage("Failed to read hooks (count: %zu)\n", std::size_t{counts_[h_hooks]});
        return false;
    }
    for (std::size_t k = 0; k < hooks->size(); ++k) {
        ctx_.hooks.push_back({hooks->word(k, 0), hooks->word(k, 1), hooks->word(k, 2), hooks->word(k, 3)});
    }
    return true;
}

} // namespace

// Starts at byte 12 without looking at the magic or the version, so the caller has to check them.
// The image size serves only to bound the functions, whose words stay zero. The flag is written
// whether or not the parse succeeds, and its pointer may be null. After a failure the context
// holds whatever was read up to that point.
bool parse_mod_symbols(std::span<const uint8_t> symbol_file, const SectionRomMap& section_rom_map,
                       Context& context, std::size_t code_image_size, bool* function_outside_image) {
    Parser parser(symbol_file, section_rom_map, context, code_image_size);
    bool parsed = parser.run();
    if (function_outside_image != nullptr) *function_outside_image = parser.function_outside_image();
    return parsed;
}

// Checks the prefix, parses the tables and then copies the instruction words from the code image.
// Results other than ok leave the context empty, so a caller does not see a half-read module.
ModSymbolsResult load_mod_symbol_file(std::span<const uint8_t> symbol_file,
                                      std::span<const uint8_t> code_image,
                                      const SectionRomMap& section_rom_map, Context& context) {
    // Cleared first, so that the early returns below also leave an empty context and nothing from
    // an earlier load mixes with this one.
    context = Context{};
    std::size_t cursor = 0;
    auto prefix = read_records<12>(symbol_file, cursor, 1);
    // A file shorter than the 12-byte prefix gets the same answer as one with the wrong magic.
    if (!prefix || std::memcmp(prefix->bytes(), magic, sizeof magic) != 0) {
        return ModSymbolsResult::not_a_symbol_file;
    }
    // Word 2 is bytes 8 to 11, right after the magic. It is tested before parsing because the
    // parser reads the layout of this version.
    if (prefix->word(0, 2) != supported_version) return ModSymbolsResult::unsupported_version;

    bool outside_image = false;
    if (!parse_mod_symbols(symbol_file, section_rom_map, context, code_image.size(), &outside_image)) {
        context = Context{};
        return ModSymbolsResult::malformed;
    }
    // Must come before the copy: such a function has no words, and a module containing it is
    // rejected as a whole.
    if (outside_image) {
        context = Context{};
        return ModSymbolsResult::function_outside_image;
    }
    for (Function& function : context.functions) {
        // Parsing sized the words only for functions inside the image; each word keeps its image bytes
        // in their stored order.
        if (!function.words.empty()) {
            // rom is the function's offset in the image. The parser sized the words only if offset
            // + size was within code_image.size(), so the copy stays inside the image: at offset
            // 0x40, 3 words take bytes 0x40 to 0x4B.
            std::memcpy(function.words.data(), code_image.data() + function.rom, function.words.size() * 4);
        }
    }
    return ModSymbolsResult::ok;
}

} // namespace N64Vexil
