// The demo's game library built by hand the way the first-run build does it: the code blob from each
// class's ROM, the two translators from the installed resources, then Debian's clang with the exact
// compile and link argument lists. The loader must accept it; it must export the initialisation function,
// describe the demo's code in its descriptor, call the host's boot hooks with their own signatures, and
// render the demo's audio commands.
#include "demo/audio_commands.h"
#include "firstrun/code_blob.h"
#include "firstrun/library_loader.h"
#include "firstrun/recipe.h"
#include "gamedata/editions.h"
#include "gamedata/payload.h"
#include "platform/library.h"
#include "platform/process.h"
#include "vexil/game_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <xxhash.h>

namespace demo_game_library_test {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(ZANTH_BINARY_DIR) / "bin" / "resources";
const fs::path kDemo = fs::path(ZANTH_BINARY_DIR) / "demo";

// A file that cannot be opened reads as an empty string, so a search in the text then finds
// nothing and the caller's own check fails.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The guest address of a function of the class's installed symbol file.
uint32_t symbol_address(const std::string& code_class, const std::string& name) {
    // The closing quote and the vram line right after it keep "memcpy" from matching a longer
    // name. A name that is not listed gives 0.
    const std::string text = read_text(kResources / "classes" / code_class / "zanth1.host.syms.toml");
    const size_t at = text.find("name = \"" + name + "\"\nvram = ");
    if (at == std::string::npos) return 0;
    return static_cast<uint32_t>(std::stoul(text.substr(text.find("0x", at), 10), nullptr, 16));
}

// One row per code class: the first edition of that class with a demo ROM.
const zanth::VersionInfo* edition_of(const std::string& code_class) {
    for (const zanth::VersionInfo& v : zanth::editions())
        if (v.code_class == code_class && fs::exists(kDemo / (std::string(v.short_id) + ".z64"))) return &v;
    return nullptr;
}

// A folder of this test process's own (ctest runs the tests in parallel processes), removed at exit;
// the loaded libraries stay mapped.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("zanth-demo-game-library-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& work_folder() {
    static const WorkFolder folder;
    return folder.path;
}

// One of three outcomes: skipped, with the reason in failure; failed, with the message in failure;
// or loaded, with path and init set. A skip fills failure too, so skipped has to be tested first.
struct BuiltLibrary {
    std::string failure; // empty when the library was built and loaded
    bool skipped = false;
    std::string path;
    const vexil_library_descriptor* (*init)(const vexil_host_record*) = nullptr;
};

// Runs the build steps in order and stops at the first that fails. It keeps references to the
// edition and the result, so both must outlive it.
class Builder {
public:
    Builder(const zanth::VersionInfo& edition, BuiltLibrary& out) : edition_(edition), out_(out) {}

    void build() {
        const std::string code_class(edition_.code_class);
        const fs::path cc = kResources / "toolchain" / "bin" / "clang";
        const fs::path cxx = kResources / "toolchain" / "bin" / "clang++";
        if (!fs::exists(cc) || !fs::exists(cxx)) {
            out_.skipped = true;
            out_.failure = "no clang in the resources' toolchain folder (tools/setup.sh installs it)";
            return;
        }
        const fs::path work = work_folder() / code_class;
        const std::string w = work.string();
        std::error_code ec;
        fs::create_directories(work / "obj", ec);

        std::vector<uint8_t> blob;
        std::string error;
        if (!zanth::firstrun::extract_code_blob_from_file(
                edition_, kDemo / (std::string(edition_.short_id) + ".z64"), blob, error))
            return fail("code blob: " + error);
        std::ofstream(work / "codeblob.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
        for (const char* name : {"zanth1.host.toml", "zanth1.host.syms.toml", "zanth1.aspMain.toml"})
            fs::copy_file(kResources / "classes" / code_class / name, work / name,
                          fs::copy_options::overwrite_existing, ec);
        if (!run({(kResources / "tools" / "N64Vexil").string(), w + "/zanth1.host.toml"})) return;
        if (!run({(kResources / "tools" / "RSPVexil").string(), w + "/zanth1.aspMain.toml"})) return;

        const std::vector<std::string> includes = {"-I" + (kResources / "sdk" / "include").string(),
                                                   "-I" + (kResources / "sdk" / "src").string(),
                                                   "-I" + w + "/VexililedFuncs"};
        std::vector<fs::path> sources;
        // A file such as funcs_3.c is taken, and other generated files are passed over. Directory
        // order is unspecified; the sort below gives each run the same commands and link order.
        for (const auto& entry : fs::directory_iterator(work / "VexililedFuncs")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("funcs_") && entry.path().extension() == ".c")
                sources.push_back(entry.path());
        }
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) return fail("N64Vexil wrote no funcs_*.c");
        std::vector<std::string> objects;
        for (const fs::path& source : sources) {
            // Hidden visibility keeps the translated functions out of the exported names unless
            // the source marks them. -fno-strict-aliasing lets the generated C reach the same
            // memory through pointers of different types.
            std::vector<std::string> command = {cc.string(), "-std=gnu11",         "-O2",
                                                "-w",        "-DNDEBUG",           "-fno-strict-aliasing",
                                                "-fPIC",     "-fvisibility=hidden"};
            command.insert(command.end(), includes.begin(), includes.end());
            objects.push_back(w + "/obj/" + source.stem().string() + ".o");
            command.insert(command.end(), {"-c", source.string(), "-o", objects.back()});
            if (!run(command)) return;
        }
        const std::string sdk_game = (kResources / "sdk" / "game").string();
        // Each job is source, object, then the flags that only it needs. Both RSP units get the
        // same definition, so the name dmem means zanth_game_dmem in each.
        const std::vector<std::vector<std::string>> cxx_jobs = {
            {sdk_game + "/game_lib.cpp", w + "/obj/game_lib.o", "-DZANTH_CODE_CLASS=\"" + code_class + "\""},
            {sdk_game + "/game_rsp.cpp", w + "/obj/game_rsp.o", "-Ddmem=zanth_game_dmem", "-msse4.1"},
            {w + "/n_aspMain.cpp", w + "/obj/n_aspMain.o", "-Ddmem=zanth_game_dmem", "-msse4.1"},
        };
        for (const auto& job : cxx_jobs) {
            std::vector<std::string> command = {cxx.string(), "-std=c++20",         "-O2", "-w", "-DNDEBUG",
                                                "-fPIC",      "-fvisibility=hidden"};
            command.insert(command.end(), includes.begin(), includes.end());
            command.insert(command.end(), job.begin() + 2, job.end());
            command.insert(command.end(), {"-c", job[0], "-o", job[1]});
            objects.push_back(job[1]);
            if (!run(command)) return;
        }
        const std::string library = w + "/zanth1_game_" + code_class + ".so";
        std::vector<std::string> link = {cxx.string(), "-shared", "-o", library};
        link.insert(link.end(), objects.begin(), objects.end());
        if (!run(link)) return;

        out_.path = library;
        // The handle is not closed after the lookup: init and the functions that the descriptor
        // lists lie inside the mapped library.
        zanth::platform::LibraryHandle handle = zanth::platform::load_library(library, error);
        if (handle == nullptr) return fail(error);
        out_.init =
            reinterpret_cast<vexil_game_init_t>(zanth::platform::find_symbol(handle, VEXIL_GAME_INIT_NAME));
        if (out_.init == nullptr) fail(library + " has no " VEXIL_GAME_INIT_NAME);
    }

private:
    void fail(const std::string& text) { out_.failure = text; }

    // The captured output goes into the failure text, so the compiler's or translator's own
    // message shows up in the test report. build() returns at once on false; going on would let a
    // later message replace the first.
    bool run(const std::vector<std::string>& command) {
        std::string output;
        const int status = zanth::platform::run_process_captured(command, output);
        if (status != 0) fail(command[0] + " exited with " + std::to_string(status) + ":\n" + output);
        return status == 0;
    }

    const zanth::VersionInfo& edition_;
    BuiltLibrary& out_;
};

// Built once per class for the whole test program: translation and compilation take seconds.
BuiltLibrary& library_for(const std::string& code_class) {
    static std::map<std::string, BuiltLibrary> built;
    // The entry is inserted before the build, so a failed or skipped class is remembered and not
    // built again. std::map does not move its elements, so the returned reference stays valid when
    // another class is added.
    auto [it, inserted] = built.try_emplace(code_class);
    if (inserted) {
        if (const zanth::VersionInfo* edition = edition_of(code_class)) {
            Builder(*edition, it->second).build();
        } else {
            it->second.skipped = true;
            it->second.failure = "the built-in edition table has no demo ROM of class " + code_class;
        }
    }
    return it->second;
}

// A host table that records what the game library calls.
struct Recorder {
    int pio_calls = 0, memcpy_calls = 0, plain_calls = 0;
    std::vector<int32_t> unpack_methods;
    bool memcpy_result = true;
};
// The host functions are plain pointers without a user argument, so they need a global to write
// to. SetUp resets it for each test.
Recorder recorder;

void plain_entry(uint8_t*, vexil_context*) {
    ++recorder.plain_calls;
}
bool pio_entry(uint8_t*, vexil_context*) {
    ++recorder.pio_calls;
    // The false result plays a failed ROM read.
    return false;
}
// No byte is moved even when the copy is claimed, so the destination tells the test whether the
// game's loop ran. In the MIPS convention r2 holds the return value and r4 the first argument, so
// a claimed copy returns its destination.
bool memcpy_entry(uint8_t*, vexil_context* ctx) {
    ++recorder.memcpy_calls;
    if (recorder.memcpy_result) ctx->r2 = ctx->r4;
    return recorder.memcpy_result;
}
bool check_entry(uint8_t*, vexil_context*) {
    return true;
}
void unpack_entry(uint8_t*, vexil_context*, int32_t method) {
    recorder.unpack_methods.push_back(method);
}

// Game hooks let the game's own routines run.
std::int32_t hook_entry(uint8_t*, vexil_context*) {
    return 0;
}

// A slot with a signature of its own matches neither branch and is left as it was; make_host_table
// fills it by name. if constexpr drops the assignment for the type that does not match, which
// would not compile.
template <typename Entry> void bind_plain(Entry& field) {
    if constexpr (std::is_same_v<Entry, vexil_host_function_t>) field = plain_entry;
    if constexpr (std::is_same_v<Entry, vexil_host_hook_t>) field = hook_entry;
}

vexil_host_table make_host_table() {
    vexil_host_table table{};
// The list macro expands this once for each host function, so a plain function or hook added there
// is bound without a change here. One with a new signature needs its own assignment below.
#define DEMO_TEST_BIND_(index, name, type) bind_plain(table.name);
    VEXIL_HOST_FUNCTIONS(DEMO_TEST_BIND_)
#undef DEMO_TEST_BIND_
    table.zanth_boot_pio_copy = pio_entry;
    table.zanth_memcpy = memcpy_entry;
    table.zanth_memset = check_entry;
    table.zanth_erz_unpack = unpack_entry;
    return table;
}
const vexil_host_table host_table = make_host_table();

// 8 MiB of guest memory: a guest word at A lies at offset A - 0x80000000, a byte at that XOR 3.
struct GuestMemory {
    std::vector<uint32_t> words = std::vector<uint32_t>(0x200000, 0);
    uint8_t* rdram() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t& word(uint32_t address) { return words[(address - 0x80000000u) / 4]; }
    // Guest bytes are big-endian while the words are in host order, so the XOR mirrors a byte
    // within its word: the byte at 0x80100000 is at offset 0x100003, the top byte of that word on
    // a little-endian host.
    uint8_t& byte(uint32_t address) { return rdram()[(address - 0x80000000u) ^ 3u]; }
};

class DemoGameLibrary : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        BuiltLibrary& built = library_for(GetParam());
        // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can
        // use descriptor_ without checking it. The skip has to come first, because its reason
        // would otherwise fail the comparison with an empty string.
        if (built.skipped) GTEST_SKIP() << built.failure;
        ASSERT_EQ(built.failure, "");
        const vexil_host_record host{VEXIL_GAME_LIBRARY_ABI, VEXIL_HOST_FUNCTION_COUNT, &host_table};
        descriptor_ = built.init(&host);
        ASSERT_NE(descriptor_, nullptr);
        edition_ = edition_of(GetParam());
        // Reset last, so that nothing recorded by an earlier test or during init is counted.
        recorder = Recorder{};
    }

    // The translated function (or host wrapper) the library lists at a guest address.
    vexil_host_function_t function_at(uint32_t address) const {
        // Only a function's start matches: a section at 0x80000400 with an offset of 0x20 answers
        // to 0x80000420, and an address inside the body gives null.
        for (uint64_t s = 0; s < descriptor_->section_count; ++s) {
            const vexil_section_record& section = descriptor_->sections[s];
            for (uint64_t f = 0; f < section.function_count; ++f)
                if (section.ram + section.functions[f].offset == address)
                    return section.functions[f].function;
        }
        return nullptr;
    }

    const vexil_library_descriptor* descriptor_ = nullptr;
    const zanth::VersionInfo* edition_ = nullptr;
};

TEST_P(DemoGameLibrary, DescribesTheDemoCode) {
    const vexil_library_descriptor& d = *descriptor_;
    // These are literals, so they do not follow the headers: a new interface number or descriptor
    // size fails here until the test is changed with it.
    EXPECT_EQ(d.abi, 7u);
    EXPECT_EQ(d.size, 88u);
    EXPECT_STREQ(d.code_class, GetParam());
    ASSERT_GE(d.section_count, 2u);
    const vexil_section_record& boot = d.sections[0];
    EXPECT_EQ(boot.rom, 0x1000u);
    EXPECT_EQ(boot.ram, 0x80000400u);
    EXPECT_EQ(boot.size, edition_->main_rom - 0x1000u);
    EXPECT_EQ(boot.index, 0u);
    // The main image comes as runs of code, in address order, each at its own place in the blob and
    // inside the image. After the boot each lies wholly inside the main image's range or wholly
    // outside it (the boot window puts it main_vram - (0x80000400 + main_rom - 0x1000) lower), so
    // that the host can unload them.
    const uint32_t shift = edition_->main_vram - (0x80000400u + edition_->main_rom - 0x1000u);
    const uint64_t main_end = uint64_t{edition_->main_vram} + edition_->main_size;
    for (uint64_t s = 1; s < d.section_count; ++s) {
        const vexil_section_record& main = d.sections[s];
        SCOPED_TRACE(s);
        EXPECT_EQ(main.index, s);
        EXPECT_EQ(main.rom - edition_->main_rom, main.ram - edition_->main_vram);
        EXPECT_GE(main.ram, edition_->main_vram);
        EXPECT_LE(uint64_t{main.ram} + main.size, main_end);
        // Touching or spaced runs pass and overlapping ones fail. Section 1 is not compared, as
        // the section before it is the boot.
        if (s > 1) {
            EXPECT_GE(main.ram, d.sections[s - 1].ram + d.sections[s - 1].size);
        }
        // With main_rom 0x5000 and main_vram 0x80050000 the shift is 0x4BC00, and a run at
        // 0x80060000 has low 0x80014400. If the image ends at 0x80070000, a run shifted to
        // 0x80014400 to 0x80015400 does not meet it and passes; one shifted to 0x8004F800 to
        // 0x80050800 meets it without lying inside, and fails.
        const uint64_t low = main.ram - shift;
        const uint64_t high = low + main.size;
        const bool meets = low < main_end && edition_->main_vram < high;
        const bool inside = edition_->main_vram <= low && high <= main_end;
        EXPECT_TRUE(!meets || inside) << "straddles the main image's edge after the boot";
    }

    const std::string syms = read_text(kResources / "classes" / GetParam() / "zanth1.host.syms.toml");
    size_t listed = 0;
    for (size_t at = syms.find("[[function]]"); at != std::string::npos;
         at = syms.find("[[function]]", at + 1))
        ++listed;
    uint64_t functions = 0;
    for (uint64_t s = 0; s < d.section_count; ++s) {
        const vexil_section_record& section = d.sections[s];
        functions += section.function_count;
        for (uint64_t f = 1; f < section.function_count; ++f)
            EXPECT_LT(section.functions[f - 1].offset, section.functions[f].offset)
                << "records sorted by address";
    }
    // The library may list more functions than the symbol file, but not fewer.
    EXPECT_GE(functions, listed);

    ASSERT_EQ(d.overlay_index_count, d.section_count);
    for (uint64_t s = 0; s < d.section_count; ++s) EXPECT_EQ(d.overlay_index[s], s);
    EXPECT_EQ(d.boot_entry, function_at(edition_->boot_entry)) << "the boot entry is Boot_Entry";
    EXPECT_NE(function_at(edition_->game_entry), nullptr) << "GameEntry is translated";
    EXPECT_NE(d.audio_entry, nullptr);
    ASSERT_NE(d.section_address_slot, nullptr);
    EXPECT_EQ(*d.section_address_slot, nullptr) << "bound by the host before the boot entry runs";
    ASSERT_EQ(d.range_count, d.section_count);
    for (uint64_t i = 0; i < d.range_count; ++i) {
        EXPECT_EQ(d.ranges[i].rom_start, d.sections[i].rom);
        EXPECT_EQ(d.ranges[i].rom_length, d.sections[i].size);
    }
}

// A mod's replacement writes a 12-byte jump over a function's start: every function the library
// lists starts on 16 bytes, so the jump never reaches the next one. Mod_Probe is among them.
TEST_P(DemoGameLibrary, EveryListedFunctionStartsOnSixteenBytes) {
    for (uint64_t s = 0; s < descriptor_->section_count; ++s) {
        const vexil_section_record& section = descriptor_->sections[s];
        for (uint64_t f = 0; f < section.function_count; ++f) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(section.functions[f].function) % 16, 0u)
                << "function at 0x" << std::hex << section.ram + section.functions[f].offset;
        }
    }
    EXPECT_NE(function_at(0x80050000u), nullptr) << "Mod_Probe";
}

TEST_P(DemoGameLibrary, RefusesAHostOfAnotherInterface) {
    BuiltLibrary& built = library_for(GetParam());
    // Each record departs from the accepted one in SetUp in a single way, so a refusal can be put
    // down to the interface number, the function count or the missing table.
    const vexil_host_record other_abi{6, VEXIL_HOST_FUNCTION_COUNT, &host_table};
    const vexil_host_record short_table{VEXIL_GAME_LIBRARY_ABI, VEXIL_HOST_FUNCTION_COUNT - 1, &host_table};
    const vexil_host_record no_table{VEXIL_GAME_LIBRARY_ABI, VEXIL_HOST_FUNCTION_COUNT, nullptr};
    EXPECT_EQ(built.init(&other_abi), nullptr);
    EXPECT_EQ(built.init(&short_table), nullptr);
    EXPECT_EQ(built.init(&no_table), nullptr);
    EXPECT_EQ(built.init(nullptr), nullptr);
}

TEST_P(DemoGameLibrary, BootHooksReachTheHostWithTheirOwnSignatures) {
    GuestMemory memory;
    vexil_context ctx{};
    // MIPS keeps 32-bit addresses sign-extended in 64-bit registers: 0x80300000 becomes
    // 0xFFFFFFFF80300000. Without the int32_t step the upper half would be zero. r29 is the stack
    // pointer.
    ctx.r29 = static_cast<uint64_t>(int64_t{int32_t(0x80300000)});
    const std::string code_class = GetParam();
    // All names are looked up first, because a call through a null pointer would end the whole
    // test program.
    for (const char* name :
         {"Boot_PioCopy", "Erz_UnpackMethod1", "Erz_UnpackMethod2", "memcpy", "osSendMesg"})
        ASSERT_NE(function_at(symbol_address(code_class, name)), nullptr) << name;

    function_at(symbol_address(code_class, "Erz_UnpackMethod1"))(memory.rdram(), &ctx);
    function_at(symbol_address(code_class, "Erz_UnpackMethod2"))(memory.rdram(), &ctx);
    EXPECT_EQ(recorder.unpack_methods, (std::vector<int32_t>{1, 2})) << "each routine passes its own method";
    function_at(symbol_address(code_class, "Boot_PioCopy"))(memory.rdram(), &ctx);
    EXPECT_EQ(recorder.pio_calls, 1) << "a failed ROM read is the host's to report";
    function_at(symbol_address(code_class, "osSendMesg"))(memory.rdram(), &ctx);
    EXPECT_EQ(recorder.plain_calls, 1);

    // memcpy: the host does the copy; when it refuses, the game's own loop copies.
    const uint32_t src = 0x80100000, dst = 0x80100100;
    // Seven bytes, 0xA0 to 0xA6, end inside a word, so the copy has to handle part of a word and
    // must leave byte 7 at zero.
    for (uint32_t i = 0; i < 7; ++i) memory.byte(src + i) = static_cast<uint8_t>(0xA0 + i);
    auto call_memcpy = [&] {
        // The registers are loaded again for each call, since the code called may change them: r4
        // is the destination, r5 the source, r6 the length.
        ctx.r4 = static_cast<uint64_t>(int64_t{int32_t(dst)});
        ctx.r5 = static_cast<uint64_t>(int64_t{int32_t(src)});
        ctx.r6 = 7;
        function_at(symbol_address(code_class, "memcpy"))(memory.rdram(), &ctx);
    };
    // The claimed copy goes first, while the destination is still zero; after the real copy, the
    // check that nothing was written could not hold.
    recorder.memcpy_result = true;
    call_memcpy();
    EXPECT_EQ(recorder.memcpy_calls, 1);
    EXPECT_EQ(memory.byte(dst), 0) << "the host said it copied: the game's loop does not run";
    recorder.memcpy_result = false;
    call_memcpy();
    EXPECT_EQ(recorder.memcpy_calls, 2);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(memory.byte(dst + i), 0xA0 + i) << i;
    EXPECT_EQ(memory.byte(dst + 7), 0);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r2), dst) << "the game's memcpy returns its destination";
}

// The task record at 0xFC0 of the data-memory image; words in host order.
void set_task(std::vector<uint8_t>& image, uint32_t list, uint32_t bytes) {
    // The two words land at 0xFF0, the list's guest address, and 0xFF4, its length in bytes, so
    // the image needs at least 0xFF8 bytes.
    std::memcpy(image.data() + 0xFC0 + 0x30, &list, 4);
    std::memcpy(image.data() + 0xFC0 + 0x34, &bytes, 4);
}

TEST_P(DemoGameLibrary, AudioEntryRendersTheDemoTone) {
    GuestMemory memory;
    std::vector<uint8_t> image(0x1000, 0);
    const uint32_t list = 0x80100000, out = 0x80110000, store = 0x80120000;
    // The step is 0x555555. The phase starts near the top of 32 bits, so it wraps on the second
    // frame: 0xFFFF0000 + 0x555555 gives 0x00545555.
    const uint32_t step = 0x01000000u / 3, phase = 0xFFFF0000u, frames = DEMO_AUDIO_FRAMES;
    // The top byte of a command word is the operation. The tone takes three words, render and
    // store two each, and the end one; the render after the end would overwrite the stored phase
    // if it ran.
    const uint32_t commands[] = {(AUDIO_CMD_TONE << 24) | DEMO_AUDIO_VOLUME,
                                 step,
                                 phase,
                                 (AUDIO_CMD_RENDER << 24) | frames,
                                 out,
                                 (AUDIO_CMD_STORE << 24),
                                 store,
                                 AUDIO_CMD_END,
                                 (AUDIO_CMD_RENDER << 24) | 1,
                                 store};
    for (uint32_t i = 0; i < std::size(commands); ++i) memory.word(list + 4 * i) = commands[i];
    set_task(image, list, sizeof commands);
    image[0x10] = 0x5A;
    ASSERT_EQ(descriptor_->audio_entry(memory.rdram(), 0x80200000, image.data()), 1u);
    for (uint32_t k = 0; k < frames; ++k) {
        // The cast to 16 bits comes before the two halves are joined: a sample of -2 becomes
        // 0xFFFE and the word 0xFFFEFFFE. Without it the sign bits would spill into the upper
        // half.
        const uint16_t s = static_cast<uint16_t>(demo_audio_sample(phase + k * step, DEMO_AUDIO_VOLUME));
        ASSERT_EQ(memory.word(out + 4 * k), (uint32_t{s} << 16) | s) << "frame " << k;
    }
    EXPECT_EQ(memory.word(out + 4 * frames), 0u);
    EXPECT_EQ(memory.word(store), phase + frames * step) << "the end stops the list before the last render";
    EXPECT_EQ(image[0x10], 0x5A) << "the data memory comes back as the task left it";

    // A list ends at its size, and at an unknown command; an address outside memory is an abnormal end.
    struct Case {
        std::vector<uint32_t> words;
        uint32_t size;
        uint32_t exit_reason;
    };
    // In order: 4 bytes cut the store off from its address, so it does not run; 0x7F is no known
    // command and ends the list before the store; four frames of 4 bytes from 0x807FFFF8 pass the
    // end of memory at 0x80800000 after two; and the last stores to the first address past it. The
    // first two return 1, the last two 2.
    const Case cases[] = {
        {{(AUDIO_CMD_STORE << 24), store}, 4, 1},
        {{0x7F000000u, (AUDIO_CMD_STORE << 24), store}, 12, 1},
        {{(AUDIO_CMD_RENDER << 24) | 4, 0x807FFFF8u}, 8, 2},
        {{(AUDIO_CMD_STORE << 24), 0x80800000u}, 8, 2},
    };
    for (const Case& c : cases) {
        memory.word(store) = 0xDEAD;
        for (uint32_t i = 0; i < c.words.size(); ++i) memory.word(list + 4 * i) = c.words[i];
        set_task(image, list, c.size);
        EXPECT_EQ(descriptor_->audio_entry(memory.rdram(), 0x80200000, image.data()), c.exit_reason);
        EXPECT_EQ(memory.word(store), 0xDEADu) << "nothing stored past the end of the list";
    }
    set_task(image, 0x80800000u, 8);
    EXPECT_EQ(descriptor_->audio_entry(memory.rdram(), 0x80200000, image.data()), 2u);
}

TEST_P(DemoGameLibrary, TheLoaderAcceptsItForItsClassOnly) {
    const std::string path = library_for(GetParam()).path;
    const std::string other = std::string(GetParam()) == "us11" ? "us10" : "us11";
    // The marker text shows whether error was written: a refusal replaces it, and a successful
    // load leaves it alone.
    std::string error = "untouched";
    EXPECT_FALSE(zanth::firstrun::load_library(path, other, error));
    EXPECT_EQ(error, path + " is for code class " + GetParam() + ", not " + other);
    error = "untouched";
    ASSERT_TRUE(zanth::firstrun::load_library(path, GetParam(), error)) << error;
    EXPECT_EQ(error, "untouched");
    ASSERT_NE(zanth::firstrun::current_descriptor(), nullptr);
    EXPECT_STREQ(zanth::firstrun::current_descriptor()->code_class, GetParam());
    const zanth::Payload* payload = zanth::find_payload(GetParam());
    ASSERT_NE(payload, nullptr);
    const vexil_library_descriptor* d = zanth::firstrun::current_descriptor();
    EXPECT_EQ(payload->section_count, d->section_count);
    EXPECT_EQ(payload->overlay_index_count, d->overlay_index_count);
    EXPECT_NE(payload->entry, nullptr);
    EXPECT_EQ(payload->range_count, d->range_count);
}

INSTANTIATE_TEST_SUITE_P(Classes, DemoGameLibrary, testing::Values("us11", "us10"));

// Each demo edition's code blob digest is the one its class's recipe names, so the first-run build
// accepts the ROM; the installed resources folder holds the recipe.
TEST(DemoRecipes, BlobDigestsMatchTheBuiltRoms) {
    zanth::firstrun::set_resources(kResources, false);
    int checked = 0;
    for (const zanth::VersionInfo& v : zanth::editions()) {
        const fs::path rom = kDemo / (std::string(v.short_id) + ".z64");
        if (!fs::exists(rom)) continue;
        std::vector<uint8_t> blob;
        std::string error;
        ASSERT_TRUE(zanth::firstrun::extract_code_blob_from_file(v, rom, blob, error)) << error;
        char hex[17];
        // Sixteen digits and the closing zero fill the buffer. The zero padding keeps a digest
        // with leading zeros at full length.
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(XXH3_64bits(blob.data(), blob.size())));
        const std::string blob_txt =
            read_text(kResources / "classes" / std::string(v.code_class) / "blob.txt");
        // The newline is part of the search, so the digest has to end there and a longer value
        // does not match.
        EXPECT_NE(blob_txt.find("xxh3." + std::string(v.short_id) + "=" + hex + "\n"), std::string::npos)
            << v.short_id << " has code blob " << hex << "; blob.txt:\n"
            << blob_txt;
        EXPECT_TRUE(zanth::firstrun::has_recipe(v)) << v.short_id;
        ++checked;
    }
    // Clears the folder set at the start, so that it does not carry over to tests that run later.
    zanth::firstrun::set_resources({}, false);
    // With no ROM nothing was compared, and a pass would look like a check that took place.
    if (checked == 0) GTEST_SKIP() << "the built-in edition table has no demo rows";
}

} // namespace demo_game_library_test
