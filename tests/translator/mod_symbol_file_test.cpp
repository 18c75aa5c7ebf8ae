/*
 * Feeds hand-built module symbol files to load_mod_symbol_file and checks the result code, the
 * printed text and the filled Context. A SymbolFile holds header values and raw body words;
 * bytes() serialises it, and load() runs the loader on those bytes with stdout captured and
 * returns a Loaded. Header counts and body are set independently, so a case can promise records
 * the body does not hold. Body words must follow the table order: each section record with its
 * functions and relocations, then the linkage tables in the order of the counts.
 */
#include "translator/mod_symbols.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace mod_symbol_file_test {

using namespace N64Vexil;

// Assembles a symbol file: header counts, string data, then the body's words in file order.
struct SymbolFile {
    uint32_t version = 1;
    // sections, dependencies, imports, dependency events, replacements, exports, callbacks, events, hooks
    std::array<uint32_t, 9> counts{};
    std::string strings;
    // Set only to make the header disagree with the bytes that follow; bytes() still writes all of
    // the padded strings.
    std::optional<uint32_t> string_size; // defaults to the padded size of `strings`
    std::vector<uint32_t> body;

    // Words go out low byte first, so version 1 becomes 01 00 00 00. The fixed part is 8 magic
    // bytes, 4 of version, 36 of counts and 4 of string size, 52 in all.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out{'N', '6', '4', 'V', 'S', 'Y', 'M', 'S'};
        auto word = [&out](uint32_t v) {
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        word(version);
        for (uint32_t c : counts) word(c);
        // Padding comes before the size is taken, so "modfunc" (7 bytes) is declared as 8, the
        // total that the range messages report.
        std::string padded = strings;
        while (padded.size() % 4 != 0) padded.push_back('\0');
        word(string_size.value_or(static_cast<uint32_t>(padded.size())));
        out.insert(out.end(), padded.begin(), padded.end());
        for (uint32_t w : body) word(w);
        return out;
    }
};

// The order has to match the header's count words, since the enumerators index SymbolFile::counts
// directly.
enum Count {
    sections,
    dependencies,
    imports,
    dependency_events,
    replacements,
    exports,
    callbacks,
    events,
    hooks
};

// Everything one load leaves behind. The Context is kept on failure too, so tests can check that
// nothing partial stays in it.
struct Loaded {
    ModSymbolsResult result;
    std::string output;
    Context context;
};

// The default map is empty, so a relocation against a base-game ROM address fails unless the test
// passes a map of its own.
Loaded load(const std::vector<uint8_t>& file, const std::vector<uint8_t>& image = std::vector<uint8_t>(64),
            const SectionRomMap& rom_map = {}) {
    Loaded loaded;
    loaded.context.trace_mode = true; // must not survive the load
    testing::internal::CaptureStdout();
    loaded.result = load_mod_symbol_file(file, image, rom_map, loaded.context);
    loaded.output = testing::internal::GetCapturedStdout();
    return loaded;
}

// A section record: flags, rom, vram, size, bss, function count, reloc count.
std::vector<uint32_t> section(uint32_t functions, uint32_t relocs, uint32_t rom = 0,
                              uint32_t vram = 0x80000000, uint32_t flags = 0) {
    // These seven words are only the record; the function pairs and relocations it counts must
    // follow directly, before the next section's record.
    return {flags, rom, vram, 0x40, 0x10, functions, relocs};
}

// Function entries are two words (offset in the section, size) and come before the relocations,
// which are four words (offset in the section, type, target offset or symbol index, target
// section).
SymbolFile one_section(std::vector<uint32_t> functions_and_relocs, uint32_t function_count,
                       uint32_t reloc_count) {
    SymbolFile f;
    f.counts[sections] = 1;
    f.body = section(function_count, reloc_count);
    f.body.insert(f.body.end(), functions_and_relocs.begin(), functions_and_relocs.end());
    return f;
}

// Besides the empty tables this expects two default flags. load() sets trace_mode before the call,
// so a Context the loader never reset would fail here.
bool is_empty(const Context& c) {
    return c.sections.empty() && c.functions.empty() && c.functions_by_vram.empty() &&
           c.dependencies.empty() && c.import_symbols.empty() && c.event_symbols.empty() && !c.trace_mode &&
           c.skip_addend_check;
}

struct FailureCase {
    const char* what;
    SymbolFile file;
    ModSymbolsResult result;
    std::string message;
};

std::vector<FailureCase> failure_cases() {
    std::vector<FailureCase> cases;
    // The file arrives by value, so a block can go on editing it after a call without changing the
    // case already stored.
    auto add = [&cases](const char* what, SymbolFile f, ModSymbolsResult r, std::string m) {
        cases.push_back({what, std::move(f), r, std::move(m)});
    };
    using R = ModSymbolsResult;
    {
        SymbolFile f;
        f.version = 2;
        add("version 2", f, R::unsupported_version, "");
    }
    {
        SymbolFile f;
        f.strings = "abcdef";
        // The six characters are still padded to eight bytes; only the declared size breaks the
        // multiple-of-4 rule.
        f.string_size = 6;
        add("string data size 6", f, R::malformed, "String data size of 6 is not a multiple of 4\n");
    }
    {
        SymbolFile f;
        f.string_size = 8;
        add("string data missing", f, R::malformed, "");
    }
    {
        SymbolFile f;
        f.counts[sections] = 1;
        add("section record missing", f, R::malformed, "");
    }
    {
        SymbolFile f;
        // At 28 bytes a record this count needs about 120 GB, so it has to be refused by comparing
        // it with the bytes that remain.
        f.counts[sections] = 0xFFFFFFFF;
        add("section count far beyond the file", f, R::malformed, "");
    }
    {
        SymbolFile f;
        f.counts[sections] = 1;
        // Flag bit 0 means fixed address and bit 1 globally loaded. Either one alone is refused;
        // the value 3 sets both and loads.
        f.body = section(0, 0, 0, 0x80000000, 1);
        add("fixed address only", f, R::malformed,
            "Fixed address sections that aren't globally loaded aren't currently supported\n");
        f.body = section(0, 0, 0, 0x80000000, 2);
        add("globally loaded only", f, R::malformed, "A globally loaded section must have a fixed address\n");
    }
    // Two functions need four words and the body has two. The next case has its one function but
    // none of the relocation's four words.
    add("funcs missing", one_section({0, 8}, 2, 0), R::malformed, "Failed to read funcs (count: 2)\n");
    add("relocs missing", one_section({0, 8}, 1, 1), R::malformed, "Failed to read relocs (count: 1)\n");
    add("function offset", one_section({0, 8, 6, 4}, 2, 0), R::malformed,
        "Function 1 in section 0 file offset is not a multiple of 4\n");
    add("function size", one_section({0, 6}, 1, 0), R::malformed,
        "Function 0 in section 0 size is not a multiple of 4\n");
    // The top bit of the fourth word marks a section of the module itself and the low bits give
    // its index: 0x80000001 is section 1, while only section 0 exists.
    add("local section past the count", one_section({0, 4, 4, 0x80000001}, 0, 1), R::malformed,
        "Reloc 0 in section 0 references local section 1, but only 1 exist\n");
    // With the top bit clear, the fourth word is a base-game ROM address to be looked up in the
    // map.
    add("unknown base-game section", one_section({0, 5, 0, 0x00123450}, 0, 1), R::malformed,
        "Reloc 0 in section 0 has a target section vrom (00123450) that doesn't match any original "
        "section\n");
    {
        SymbolFile f;
        f.counts[dependencies] = 2;
        // A dependency record is three words: a leading 0, name start and name size. One record is
        // present where two are promised.
        f.body = {0, 0, 4};
        add("dependencies missing", f, R::malformed, "Failed to read dependencies (count: 2)\n");
        f.counts[dependencies] = 1;
        f.strings = "abcd";
        f.body = {0, 1, 4};
        add("dependency name one byte past", f, R::malformed,
            "Dependency 0 has a name start of 1 and size of 4, which extend beyond the string data's total "
            "size "
            "of 4\n");
        // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would pass a plain comparison with the 4
        // bytes of string data.
        f.body = {0, 0xFFFFFFFF, 2};
        add("dependency name start wraps", f, R::malformed,
            "Dependency 0 has a name start of 4294967295 and size of 2, which extend beyond the string "
            "data's "
            "total size of 4\n");
    }
    {
        SymbolFile f;
        f.strings = "modfunc";
        f.counts[dependencies] = 1;
        f.counts[imports] = 1;
        // After the dependency "mod" comes the import: name start 3, size 4 ("func") and
        // dependency position 1. With a count of 1 the only valid position is 0.
        f.body = {0, 0, 3, 3, 4, 1};
        add("import of a dependency past the count", f, R::malformed,
            "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n");
        f.body = {0, 0, 3, 3, 9, 0};
        add("import name past", f, R::malformed,
            "Import 0 has a name start of 3 and size of 9, which extend beyond the string data's total size "
            "of "
            "8\n");
        f.body = {0, 0, 3};
        add("imports missing", f, R::malformed, "Failed to read imports (count: 1)\n");
        f.counts[imports] = 0;
        f.counts[dependency_events] = 1;
        // Imports and dependency events share the same three-word shape, so the record that failed
        // as an import is reused with only the counts changed.
        f.body = {0, 0, 3, 3, 9, 0};
        add("dependency event name past", f, R::malformed,
            "Dependency event 0 has a name start of 3 and size of 9, which extend beyond the string data's "
            "total size of 8\n");
        // Unlike an import with a bad dependency position, this failure is expected to print
        // nothing.
        f.body = {0, 0, 3, 3, 4, 1};
        add("dependency event of a missing dependency", f, R::malformed, "");
        f.body = {0, 0, 3};
        add("dependency events missing", f, R::malformed, "Failed to read dependency events (count: 1)\n");
    }
    {
        SymbolFile f = one_section({0, 4, 4, 4}, 2, 0);
        f.strings = "firstsecond";
        f.counts[replacements] = 1;
        // A replacement takes four words, so three leave it one short. Counted as exports instead,
        // the same three words make one record where two are promised.
        f.body.insert(f.body.end(), {0, 0, 0});
        add("replacements missing", f, R::malformed, "Failed to read replacements (count: 1)\n");
        f.counts[replacements] = 0;
        f.counts[exports] = 2;
        add("exports missing", f, R::malformed, "Failed to read exports (count: 2)\n");
        // Cuts off the previous case's records, so that the new ones directly follow the two
        // functions.
        f.body.resize(f.body.size() - 3);
        // An export is function index, name start and name size. Both name function 1, and the
        // message has to quote the two names in file order.
        f.body.insert(f.body.end(), {1, 0, 5, 1, 5, 6});
        add("exported twice", f, R::malformed, "Function 1 is exported twice (first and second)\n");
        f.counts[exports] = 1;
        f.body.resize(f.body.size() - 6);
        f.body.insert(f.body.end(), {2, 0, 5});
        add("export of a missing function", f, R::malformed,
            "Export 0 has a function index of 2, but the symbol file only has 2 functions\n");
        f.body.resize(f.body.size() - 3);
        // 6 + 7 = 13 passes the 12 bytes that "firstsecond" takes after padding.
        f.body.insert(f.body.end(), {0, 6, 7});
        add("export name past", f, R::malformed,
            "Export 0 has a name start of 6 and size of 7, which extend beyond the string data's total size "
            "of "
            "12\n");
    }
    {
        SymbolFile f = one_section({0, 4}, 1, 0);
        f.strings = "dep_evt_";
        f.counts[dependencies] = 1;
        f.counts[dependency_events] = 1;
        f.counts[callbacks] = 1;
        // This prefix is valid: dependency "dep" at 0 and its event "evt" at 4. The three copies
        // differ only in the callback words (event position, function index) added after it.
        f.body.insert(f.body.end(), {0, 0, 3, 4, 3, 0});
        SymbolFile missing = f;
        add("callbacks missing", missing, R::malformed, "Failed to read callbacks (count: 1)\n");
        SymbolFile past_event = f;
        past_event.body.insert(past_event.body.end(), {1, 0});
        add("callback of the dependency event equal to the count", past_event, R::malformed,
            "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n");
        SymbolFile past_function = f;
        past_function.body.insert(past_function.body.end(), {0, 1});
        add("callback of a missing function", past_function, R::malformed,
            "Callback 0 uses function 1, but only 1 functions were specified\n");
    }
    {
        SymbolFile f;
        f.strings = "evnt";
        f.counts[events] = 1;
        add("events missing", f, R::malformed, "Failed to read events (count: 1)\n");
        // An event record is just name start and size; 2 + 3 = 5 goes one past the four string
        // bytes.
        f.body = {2, 3};
        add("event name past", f, R::malformed,
            "Event 0 has a name start of 2 and size of 3, which extend beyond the string data's total size "
            "of "
            "4\n");
        // The event is now valid, so reading gets as far as the hook table, which has no words.
        f.body = {0, 4};
        f.counts[hooks] = 1;
        add("hooks missing", f, R::malformed, "Failed to read hooks (count: 1)\n");
    }
    return cases;
}

TEST(ModSymbolFile, FailuresGiveTheirCodeAndMessageAndLeaveTheContextEmpty) {
    for (const FailureCase& c : failure_cases()) {
        // The checks below are non-fatal, so a failing case does not stop the rest; the trace puts
        // the case's name in its report.
        SCOPED_TRACE(c.what);
        Loaded loaded = load(c.file.bytes());
        EXPECT_EQ(loaded.result, c.result);
        EXPECT_EQ(loaded.output, c.message);
        EXPECT_TRUE(is_empty(loaded.context));
    }
}

TEST(ModSymbolFile, PrefixAndTrailingBytes) {
    std::vector<uint8_t> empty = SymbolFile{}.bytes();
    ASSERT_EQ(empty.size(), 52u);
    Loaded ok = load(empty);
    EXPECT_EQ(ok.result, ModSymbolsResult::ok);
    EXPECT_TRUE(is_empty(ok.context));
    EXPECT_EQ(ok.output, "");

    std::vector<uint8_t> trailing = empty;
    // The counts have to account for the whole file: even a single zero byte left over makes it
    // malformed.
    trailing.push_back(0);
    EXPECT_EQ(load(trailing).result, ModSymbolsResult::malformed);
    EXPECT_EQ(load(trailing).output, "");

    // Magic and version together take 12 bytes. With 11 the file counts as a foreign format, not
    // as a malformed symbol file.
    EXPECT_EQ(load(std::vector<uint8_t>(empty.begin(), empty.begin() + 11)).result,
              ModSymbolsResult::not_a_symbol_file);
    std::vector<uint8_t> other_magic = empty;
    other_magic[7] = 'X';
    EXPECT_EQ(load(other_magic).result, ModSymbolsResult::not_a_symbol_file);
    EXPECT_EQ(load({}).result, ModSymbolsResult::not_a_symbol_file);
}

TEST(ModSymbolFile, SectionsFunctionsAndWords) {
    SymbolFile f;
    f.counts[sections] = 2;
    f.body = section(2, 0, 0x00, 0x80000000);
    f.body.insert(f.body.end(), {0x0, 0x8, 0x8, 0x8});
    auto second = section(1, 0, 0x10, 0x80200000, 3);
    f.body.insert(f.body.end(), second.begin(), second.end());
    // Section ROM 0x10 plus offset 4 puts this function at 0x14, and 0xC more bytes reach 0x20.
    f.body.insert(f.body.end(), {0x4, 0xC}); // ends exactly at the end of a 32-byte image
    std::vector<uint8_t> image(32);
    // Each byte holds its own offset, so a loaded word shows where it was read from: the third
    // word of function 2 lies at 0x14 + 8 = 0x1C.
    for (std::size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k);

    Loaded loaded = load(f.bytes(), image);
    ASSERT_EQ(loaded.result, ModSymbolsResult::ok) << loaded.output;
    const Context& c = loaded.context;
    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[0].name, "mod_section_0");
    EXPECT_EQ(c.sections[1].name, "mod_section_1");
    EXPECT_TRUE(c.sections[0].relocatable && c.sections[1].relocatable);
    EXPECT_FALSE(c.sections[0].fixed_address);
    EXPECT_TRUE(c.sections[1].fixed_address && c.sections[1].globally_loaded);
    EXPECT_FALSE(c.sections[0].got_address.has_value());
    // The loader does not fill this table; a caller that wants to write the Context out again has
    // to supply it.
    EXPECT_TRUE(c.section_functions.empty());
    ASSERT_EQ(c.functions.size(), 3u);
    EXPECT_EQ(c.functions[1].vram, 0x80000008u);
    EXPECT_EQ(c.functions[2].vram, 0x80200004u);
    EXPECT_EQ(c.functions[2].rom, 0x14u);
    EXPECT_EQ(c.functions[2].section_index, 1u);
    ASSERT_EQ(c.functions[2].words.size(), 3u);
    // The first image byte of a word is the lowest byte of the host word.
    EXPECT_EQ(c.functions[0].words[0], 0x03020100u);
    EXPECT_EQ(c.functions[2].words[2], 0x1F1E1D1Cu);
    EXPECT_EQ(c.functions_by_vram.at(0x80000008), std::vector<std::size_t>{1});

    // One word more passes the image: 4, and nothing is kept.
    f.body.back() = 0x10;
    // 0x14 + 0x10 = 0x24, four bytes past the end at 0x20.
    Loaded outside = load(f.bytes(), image);
    EXPECT_EQ(outside.result, ModSymbolsResult::function_outside_image);
    EXPECT_TRUE(is_empty(outside.context));
    // A size that could never fit is refused the same way without sizing its words first.
    f.body.back() = 0xFFFFFFFC;
    // The size is a multiple of 4, so alignment does not stop it, and 0x14 + 0xFFFFFFFC wraps to
    // 0x10 in 32 bits, which would look like an end inside the image.
    EXPECT_EQ(load(f.bytes(), image).result, ModSymbolsResult::function_outside_image);
}

// The fourth word decides what the third one means: an offset for a local or base-game section, a
// symbol index for an import or event. The import and event markers also have the top bit set, so
// they must be recognised before that bit is taken to mean a local section.
TEST(ModSymbolFile, RelocationTargets) {
    // Relocations of one section, out of address order on purpose.
    SymbolFile f = one_section({0x10, 4,     0x20, 0x80000000,  // local section 0
                                0x08, 5,     0x44, 0x00123450,  // base-game section by ROM address
                                0x04, 4,     3,    0xFFFFFFFE,  // import 3
                                0x0C, 0x104, 7,    0xFFFFFFFD,  // event 7, type from the low byte
                                0x08, 6,     0x48, 0x80000000}, // same address as the HI16: kept after it
                               0, 5);
    Loaded loaded = load(f.bytes(), std::vector<uint8_t>(64), SectionRomMap{{0x00123450, 9}});
    ASSERT_EQ(loaded.result, ModSymbolsResult::ok) << loaded.output;
    const auto& relocs = loaded.context.sections[0].relocs;
    ASSERT_EQ(relocs.size(), 5u);
    // Fields are address, target offset, symbol index, target section, type and reference flag.
    // The flag is false just for targets in the module's own sections.
    const std::vector<Relocation> expected{
        {0x80000004, 0, 3, section_import, 4, true}, {0x80000008, 0x44, 0, 9, 5, true},
        {0x80000008, 0x48, 0, 0, 6, false},          {0x8000000C, 0, 7, section_event, 4, true},
        {0x80000010, 0x20, 0, 0, 4, false},
    };
    EXPECT_EQ(relocs, expected);
}

// Records refer to each other by position in the file, but repeated entries are merged on load, so
// positions must be translated. Dependency positions 0, 1, 2 become indices 0, 1, 0, and both
// dependency event positions become 0.
TEST(ModSymbolFile, LinkageTables) {
    SymbolFile f = one_section({0, 4, 4, 4}, 2, 0);
    // "modA" "modB" "imp1" "ev1_" "expt" "myev"
    f.strings = "modAmodBimp1ev1_exptmyev";
    f.counts[dependencies] = 3; // the third repeats the first
    f.counts[imports] = 1;
    f.counts[dependency_events] = 2;
    f.counts[replacements] = 1;
    f.counts[exports] = 1;
    f.counts[callbacks] = 2;
    f.counts[events] = 1;
    f.counts[hooks] = 1;
    f.body.insert(f.body.end(), {0, 0, 4, 0, 4, 4, 0, 0, 4});   // dependencies modA, modB, modA
    f.body.insert(f.body.end(), {8, 4, 2});                     // import imp1 of position 2 (modA)
    f.body.insert(f.body.end(), {12, 4, 1, 12, 4, 1});          // ev1_ of modB, twice
    f.body.insert(f.body.end(), {1, 0x1000, 0x80100000, 0xFF}); // replacement, flags kept whole
    f.body.insert(f.body.end(), {1, 16, 4});                    // export function 1 as "expt"
    f.body.insert(f.body.end(), {1, 0, 0, 1});                  // callbacks on positions 1 and 0
    f.body.insert(f.body.end(), {20, 4});                       // event myev
    f.body.insert(f.body.end(), {0, 0x2000, 0x80200000, 3});    // hook
    Loaded loaded = load(f.bytes());
    ASSERT_EQ(loaded.result, ModSymbolsResult::ok) << loaded.output;
    const Context& c = loaded.context;
    EXPECT_EQ(c.dependencies, (std::vector<std::string>{"modA", "modB"}));
    EXPECT_EQ(c.dependencies_by_name.at("modB"), 1u);
    // One name map per dependency left after merging, not one per record in the file.
    ASSERT_EQ(c.dependency_events_by_name.size(), 2u);
    ASSERT_EQ(c.dependency_imports_by_name.size(), 2u);
    ASSERT_EQ(c.import_symbols.size(), 1u);
    EXPECT_EQ(c.import_symbols[0].dependency_index, 0u);
    EXPECT_EQ(c.import_symbols[0].base.section_index, section_import);
    EXPECT_EQ(c.dependency_imports_by_name[0].at("imp1"), 0u);
    ASSERT_EQ(c.dependency_events.size(), 1u); // the repeated pair merged
    EXPECT_EQ(c.dependency_events[0].dependency_index, 1u);
    ASSERT_EQ(c.callbacks.size(), 2u);
    // This callback was written with event position 1, the repeat of position 0.
    EXPECT_EQ(c.callbacks[0].dependency_event_index, 0u);
    EXPECT_EQ(c.callbacks[0].function_index, 0u);
    EXPECT_EQ(c.callbacks[1].function_index, 1u);
    ASSERT_EQ(c.replacements.size(), 1u);
    EXPECT_EQ(c.replacements[0].flags, 0xFFu);
    EXPECT_EQ(c.exported_funcs, std::vector<std::size_t>{1});
    // An export is what gives a function its name; function 0 is not exported and stays nameless.
    EXPECT_EQ(c.functions[1].name, "expt");
    EXPECT_EQ(c.functions[0].name, "");
    ASSERT_EQ(c.event_symbols.size(), 1u);
    EXPECT_EQ(c.event_symbols[0].base.name, "myev");
    // The module's own events are also entered in the general name lookup, under the event
    // section.
    EXPECT_EQ(c.reference_symbols_by_name.at("myev").section_index, section_event);
    ASSERT_EQ(c.hooks.size(), 1u);
    EXPECT_EQ(c.hooks[0].base_vram, 0x80200000u);
}

TEST(ModSymbolFile, ReadRecordsStopsAtTheEnd) {
    std::vector<uint8_t> data(30);
    std::size_t cursor = 2;
    // Two 12-byte records from offset 2 end at 26 and leave 4 bytes. A read that fails must leave
    // the cursor where it was.
    auto two = read_records<12>(data, cursor, 2);
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(cursor, 26u);
    EXPECT_FALSE(read_records<8>(data, cursor, 1).has_value());
    EXPECT_EQ(cursor, 26u);
    // 16 times this count is 2^64 + 16, which wraps to 16 in 64 bits, so a multiplied size would
    // look small.
    EXPECT_FALSE(read_records<16>(data, cursor, 0x1000000000000001ull).has_value());
    // Reading exactly the bytes that are left is allowed.
    EXPECT_TRUE(read_records<1>(data, cursor, 4).has_value());
    EXPECT_EQ(cursor, 30u);
}

} // namespace mod_symbol_file_test
