// A small installation for build tests: a resources folder with a recipe for the test
// edition, fake translators (shell scripts) whose behaviour the recipe's configuration picks,
// a tiny library glue, and the compiler (links to the system's clang, or a fake script).
#pragma once

#include "firstrun/manifest.h"
#include "firstrun/recipe.h"
#include "firstrun/reuse.h"
#include "platform/library.h"
#include "test_rom.h"

#include <xxhash.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace firstrun_test {

namespace fs = std::filesystem;

// Prepends the interpreter line, so callers pass plain shell commands. The mode is set after the
// file is written; without the execute bit the build could not start the script as a program.
inline void write_script(const fs::path& path, const std::string& body) {
    zanth::test::write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// The constructor points the firstrun code at this folder through set_resources and the destructor
// hands back an empty path, so two live instances would replace each other's setting. A copy would
// reset the path when it dies, hence the deleted copy operations. services() captures `this`, so
// the fixture has to outlive the services it gave out.
class FakeInstall {
public:
    // `root` holds "resources" and "settings"; translator runs are counted in "runs".
    explicit FakeInstall(const fs::path& root)
        : root_(root), resources_(root / "resources"), settings_(root / "settings"),
          edition_(test_edition(65536)), rom_(make_test_rom(edition_, 1)) {
        fs::create_directories(root);
        // The title turns up in user-facing texts, such as "this release has no recipe for Test
        // Edition yet".
        edition_.title = "Test Edition";
        // A fixed number, not a hash of rom.z64, and patch_rom leaves it as it is.
        edition_.rom_xxh3 = 0x1234;
        write_bytes(root / "rom.z64", rom_.image);
        fs::path recipe = resources_ / "classes" / std::string(edition_.code_class);
        set_translator_mode("ok");
        zanth::test::write_file(recipe / "zanth1.host.syms.toml", "syms\n");
        zanth::test::write_file(recipe / "zanth1.aspMain.toml", "audio\n");
        // The recipe's digest is computed from the blob the test ROM should yield, so an untouched
        // fixture passes the code check. Tests that want a mismatch overwrite it afterwards.
        set_blob_digest(
            zanth::firstrun::hex64(XXH3_64bits(rom_.expected_blob.data(), rom_.expected_blob.size())));

        const std::string runs = (root / "runs").string();
        // The run is counted before the mode is looked at, so failing runs count too. The script
        // reads the configuration given as its first argument: "fail" exits with 3, "nooutput"
        // exits with 0 before creating the output folder, and "broken" writes a syntax error into
        // funcs_1.c while funcs_0.c stays valid.
        write_script(resources_ / "tools" / "N64Vexil",
                     "echo \"translating $1\"\n"
                     "echo n64 >> '" +
                         runs +
                         "'\n"
                         "work=$(dirname \"$1\")\n"
                         "case \"$(cat \"$1\")\" in\n"
                         "  *fail*) echo 'bad instruction at 80001234'; exit 3 ;;\n"
                         "  *nooutput*) exit 0 ;;\n"
                         "esac\n"
                         "out=\"$work/VexililedFuncs\"\n"
                         "mkdir -p \"$out\"\n"
                         "echo 'int tst_func_a(void);' > \"$out/funcs.h\"\n"
                         "printf '#include \"tst_sdk.h\"\\nint tst_func_a(void) { "
                         "return TST_SDK_VALUE; }\\n' > \"$out/funcs_0.c\"\n"
                         "case \"$(cat \"$1\")\" in\n"
                         "  *broken*) echo 'int tst_func_b( {' > \"$out/funcs_1.c\" ;;\n"
                         "  *) echo 'int tst_func_b(void) { return 7; }' > "
                         "\"$out/funcs_1.c\" ;;\n"
                         "esac\n");
        // Adds its own line to the same "runs" file and puts n_aspMain.cpp beside the
        // configuration it was given. A full build therefore raises translator_runs() by 2.
        write_script(resources_ / "tools" / "RSPVexil",
                     "echo rsp >> '" + runs +
                         "'\n"
                         "printf 'extern \"C\" int tst_audio(void) { return 1; }\\n' > \"$(dirname "
                         "\"$1\")/n_aspMain.cpp\"\n");
        // funcs_0.c returns this value and the glue compares it with 42, so the C sources compile
        // only if the include folder reaches their command line.
        zanth::test::write_file(resources_ / "sdk" / "include" / "tst_sdk.h", "#define TST_SDK_VALUE 42\n");
        zanth::test::write_file(resources_ / "sdk" / "src" / "tst_glue.h",
                                "#define TST_GLUE_EXPORT "
                                "__attribute__((visibility(\"default\")))\n");
        // ZANTH_CODE_CLASS is defined nowhere in these sources and has to come from the compile
        // command. The init export answers with it only when the translated function returns 42;
        // otherwise the answer is "wrong", which the load check in services() rejects.
        zanth::test::write_file(resources_ / "sdk" / "game" / "game_lib.cpp",
                                "#include \"tst_glue.h\"\n"
                                "extern \"C\" int tst_func_a(void);\n"
                                "extern \"C\" TST_GLUE_EXPORT const char* zanth_game_init(const void*) {\n"
                                "    return tst_func_a() == 42 ? ZANTH_CODE_CLASS : \"wrong\";\n}\n");
        zanth::test::write_file(
            resources_ / "sdk" / "game" / "game_rsp.cpp",
            "#include \"tst_glue.h\"\nextern \"C\" TST_GLUE_EXPORT unsigned char dmem[16];\n"
            "unsigned char dmem[16];\n");
        zanth::firstrun::set_resources(resources_, false);
    }
    ~FakeInstall() { zanth::firstrun::set_resources({}, false); }
    FakeInstall(const FakeInstall&) = delete;
    FakeInstall& operator=(const FakeInstall&) = delete;

    // Overwrites ROM bytes in front of the packed main image (part of the code blob as they
    // are) and updates the recipe's digest to match.
    void patch_rom(size_t offset, const std::vector<uint8_t>& bytes) {
        // One offset serves both arrays because this part of the blob is a plain copy of the ROM.
        // The range must fit inside both, since std::copy does not grow them.
        std::copy(bytes.begin(), bytes.end(), rom_.image.begin() + static_cast<std::ptrdiff_t>(offset));
        std::copy(bytes.begin(), bytes.end(),
                  rom_.expected_blob.begin() + static_cast<std::ptrdiff_t>(offset));
        // The build is given the file's path, not the image in memory, so the file has to be
        // written again as well.
        write_bytes(root_ / "rom.z64", rom_.image);
        set_blob_digest(
            zanth::firstrun::hex64(XXH3_64bits(rom_.expected_blob.data(), rom_.expected_blob.size())));
    }

    // The fake N64Vexil searches the whole text for "fail", "nooutput" and "broken"; another word,
    // such as "ok", gives a normal translation.
    void set_translator_mode(const std::string& mode) {
        zanth::test::write_file(resources_ / "classes" / std::string(edition_.code_class) /
                                    "zanth1.host.toml",
                                "mode=" + mode + "\n");
    }
    // Rewrites the whole file. With an empty digest the versions line still names t-test, which is
    // how a test gets a recipe that lists a version but has no digest for it.
    void set_blob_digest(const std::string& digest) {
        zanth::test::write_file(resources_ / "classes" / std::string(edition_.code_class) / "blob.txt",
                                "versions = t-test\nxxh3.t-test = " + digest + "\n");
    }
    // The system's compiler, linked where the build looks for it.
    bool use_system_compiler() {
        fs::path bin = resources_ / "toolchain" / "bin";
        fs::create_directories(bin);
        std::error_code ec;
        for (const char* name : {"clang", "clang++"}) {
            fs::path system = fs::path("/usr/bin") / name;
            if (!fs::exists(system, ec)) return false;
            // create_symlink fails on an existing name, so an earlier link or script is removed
            // first.
            fs::remove(bin / name, ec);
            fs::create_symlink(system, bin / name, ec);
            if (ec) return false;
        }
        return true;
    }
    // A fake compiler (both names) running the given shell body.
    void use_fake_compiler(const std::string& body) {
        fs::path bin = resources_ / "toolchain" / "bin";
        std::error_code ec;
        // Links left by use_system_compiler must go before the scripts are written: writing
        // through a link would aim at the system's own compiler.
        fs::remove(bin / "clang", ec);
        fs::remove(bin / "clang++", ec);
        write_script(bin / "clang", body);
        write_script(bin / "clang++", body);
    }

    // Both fake translators append one line per run, so the count is 2 after a first build and 4
    // after a rebuild.
    int translator_runs() const {
        std::string runs = zanth::test::read_file(root_ / "runs");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }

    // Loads a built library the way the loader does far enough to prove it is the right one:
    // its init export answers with the class it was compiled for.
    zanth::firstrun::ReuseServices services() {
        return {[](std::string_view code_class) { return zanth::firstrun::recipe_exists(code_class); },
                [this](const fs::path& library, std::string_view code_class, std::string& error) {
                    // Counted before the attempt, so failed loads show up too. Tests use it to
                    // tell whether a build or a reuse got as far as loading a library.
                    ++loads;
                    zanth::platform::LibraryHandle handle = zanth::platform::load_library(library, error);
                    if (handle == nullptr) return false;
                    auto init = reinterpret_cast<const char* (*)(const void*)>(
                        zanth::platform::find_symbol(handle, "zanth_game_init"));
                    // The null test comes first because the symbol may be missing. code_class is a
                    // string_view, so the comparison is by characters and not by pointer.
                    if (init == nullptr || init(nullptr) != code_class) {
                        error = library.string() + " is for another code class";
                        return false;
                    }
                    return true;
                }};
    }

    const fs::path& resources() const { return resources_; }
    const fs::path& settings() const { return settings_; }
    fs::path rom() const { return root_ / "rom.z64"; }
    fs::path game_folder() const { return settings_ / "game"; }
    fs::path library() const {
        return game_folder() / zanth::firstrun::library_file_name(edition_.code_class);
    }
    // For the test edition's class tst1 this is settings/game/work-tst1.
    fs::path work() const { return game_folder() / ("work-" + std::string(edition_.code_class)); }
    const zanth::VersionInfo& edition() const { return edition_; }

    int loads = 0;

private:
    fs::path root_;
    fs::path resources_;
    fs::path settings_;
    // Has to stay declared before rom_: members are initialised in declaration order, and rom_ is
    // made from edition_.
    zanth::VersionInfo edition_;
    TestRom rom_;
};

} // namespace firstrun_test
