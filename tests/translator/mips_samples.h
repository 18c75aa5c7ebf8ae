// Building the sample programs of tests/translator/differential: compiled by the MIPS cross compiler into
// one flat image at 0x00400000, turned into a class recipe, translated by N64Vexil and compiled for the
// host with the harness. Each step's output is kept in the sample's folder for inspection.
#pragma once

#include "platform/process.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace samples {

// The recipe states this as the address of the section, and run_host passes it to the program, so
// both place the image alike.
inline constexpr uint32_t image_base = 0x00400000;

inline std::filesystem::path source_folder() {
    return std::filesystem::path(ZANTH_SOURCE_DIR) / "tests/translator/differential";
}

// The tools every sample needs, or the first one missing.
inline std::string missing_tool() {
    // A failed CMake search leaves a value ending in NOTFOUND, so that is tested besides an empty
    // or stale path. readelf and objdump are not in the list; the test that needs them checks for
    // them itself.
    for (const char* tool : {ZANTH_MIPS_GCC_PATH, ZANTH_MIPS_NM_PATH, ZANTH_MIPS_OBJCOPY_PATH,
                             ZANTH_QEMU_MIPS_PATH, ZANTH_QEMU_MIPSN32_PATH, ZANTH_HOST_CC})
        if (std::string(tool).empty() || std::string(tool).ends_with("NOTFOUND") ||
            !std::filesystem::exists(tool))
            return tool;
    return {};
}

// The status stays at -1 until a process has been run.
struct Run {
    int status = -1;
    std::string output;
};

inline Run run(const std::vector<std::string>& command) {
    Run result;
    result.status = zanth::platform::run_process_captured(command, result.output);
    return result;
}

// Starting from an empty folder matters because compile_host_program takes each .c file it finds,
// and a leftover one from an earlier run would be linked in.
inline std::filesystem::path fresh_folder(const std::string& name) {
    const auto folder = std::filesystem::path(ZANTH_BINARY_DIR) / "tests/translator/samples" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Compiles and links `source` (a file of the differential folder) into `elf`.
inline Run compile_mips(const std::string& source, bool n32, const std::string& optimisation,
                        const std::filesystem::path& elf, const std::vector<std::string>& extra = {}) {
    // Several switches suit the later steps: -q keeps the relocations in the linked file for the
    // jump table test, -G0 avoids small data addressed through gp, and -mno-check-zero-division
    // leaves out the trap instructions, which the translator refuses.
    std::vector<std::string> command{ZANTH_MIPS_GCC_PATH,
                                     "-march=vr4300",
                                     n32 ? "-mabi=n32" : "-mabi=32",
                                     optimisation,
                                     "-mno-abicalls",
                                     "-fno-pic",
                                     "-no-pie",
                                     "-static",
                                     "-G0",
                                     "-ffreestanding",
                                     "-nostdlib",
                                     "-mno-check-zero-division",
                                     "-fno-builtin",
                                     "-fno-math-errno",
                                     "-Wl,-q",
                                     "-T",
                                     (source_folder() / "link.ld").string()};
    // Extra switches follow the fixed ones, so where the compiler lets the last one win they can
    // override a default.
    command.insert(command.end(), extra.begin(), extra.end());
    command.insert(command.end(), {(source_folder() / source).string(), "-o", elf.string()});
    return run(command);
}

struct Symbol {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
};

// The sized code symbols of a linked program, from nm.
inline std::vector<Symbol> code_symbols(const std::filesystem::path& elf) {
    std::vector<Symbol> symbols;
    const Run listing = run({ZANTH_MIPS_NM_PATH, "-S", "--defined-only", elf.string()});
    std::istringstream lines(listing.output);
    std::string address, size, type, name;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // nm leaves the size column out for a symbol without a size; such a line has three fields
        // and is skipped here.
        if (!(fields >> address >> size >> type >> name)) continue;
        // T marks a global and t a local symbol in a code section, so static functions are kept
        // too.
        if (type != "T" && type != "t") continue;
        symbols.push_back({name, static_cast<uint32_t>(std::stoul(address, nullptr, 16)),
                           static_cast<uint32_t>(std::stoul(size, nullptr, 16))});
    }
    return symbols;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next tool reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Writes codeblob.bin and the two recipe files for `elf` into `folder`; returns the configuration path.
// `extra_config` is appended to the configuration file (a [host_functions] table, for example).
inline std::filesystem::path write_recipe(const std::filesystem::path& elf,
                                          const std::filesystem::path& folder,
                                          const std::string& extra_config, std::string& error) {
    const auto blob = folder / "codeblob.bin";
    // objcopy drops the ELF headers and leaves the bare memory image, which is why the recipe can
    // map offset 0 to image_base.
    const Run copy = run({ZANTH_MIPS_OBJCOPY_PATH, "-O", "binary", elf.string(), blob.string()});
    if (copy.status != 0) {
        // The caller sees a failure as an empty path, with the tool's output in error.
        error = copy.output;
        return {};
    }
    // The section spans the whole blob, read-only data included, so the size can be taken only
    // after objcopy has written it.
    std::string symbols =
        fmt::format("[[section]]\nname = \"image\"\nrom = 0\nvram = 0x{:08X}\nsize = 0x{:X}\n\n", image_base,
                    std::filesystem::file_size(blob));
    for (const Symbol& symbol : code_symbols(elf)) {
        if (symbol.size == 0) continue;
        symbols += fmt::format("[[function]]\nname = \"{}\"\nvram = 0x{:08X}\nsize = 0x{:X}\n\n", symbol.name,
                               symbol.address, symbol.size);
    }
    write_text(folder / "zanth1.host.syms.toml", symbols);
    // The file names are relative to this folder, and compile_host_program looks for the output
    // under the same VexililedFuncs name. The extra text goes last so that it can open a table of
    // its own.
    write_text(folder / "zanth1.host.toml",
               "[input]\ncode_blob = \"codeblob.bin\"\nsymbols = "
               "\"zanth1.host.syms.toml\"\nentry = \"__start\"\n\n[output]\nfolder = "
               "\"VexililedFuncs\"\nfunctions_per_file = 8\n" +
                   extra_config);
    return folder / "zanth1.host.toml";
}

// Runs N64Vexil on a recipe that write_recipe left in `folder`.
inline bool translate_recipe(const std::filesystem::path& config, std::string& error) {
    const Run translate = run({ZANTH_N64VEXIL, config.string()});
    if (translate.status != 0) error = "N64Vexil: " + translate.output;
    return translate.status == 0;
}

// Compiles N64Vexil's output in `folder` with the harness into `folder`/program.host.
inline bool compile_host_program(const std::filesystem::path& folder, bool n32, std::string& error) {
    // Strict aliasing is off because the generated code reads and writes one byte array as values
    // of different widths.
    std::vector<std::string> command{
        ZANTH_HOST_CC,
        "-std=gnu11",
        "-O2",
        "-w",
        "-fno-strict-aliasing",
        "-I" + (std::filesystem::path(ZANTH_SOURCE_DIR) / "resources/sdk/include").string(),
        "-I" + (folder / "VexililedFuncs").string()};
    // The harness has to know the float register mode, so n32 must have the same value as in the
    // compile_mips call for this program.
    if (n32) command.push_back("-DSAMPLE_FR_MODE");
    command.push_back((source_folder() / "harness.c").string());
    // The number of generated files depends on the number of functions, so the folder is searched
    // instead of listing names.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "VexililedFuncs"))
        if (entry.path().extension() == ".c") command.push_back(entry.path().string());
    // The math library comes after the sources, as linkers may resolve libraries in command-line
    // order.
    command.insert(command.end(), {"-o", (folder / "program.host").string(), "-lm"});
    const Run compile = run(command);
    if (compile.status != 0) {
        error = "host compile: " + compile.output;
        return false;
    }
    return true;
}

// Translates `elf` and compiles the result with the harness into `folder`/program.host.
inline bool build_host_program(const std::filesystem::path& elf, const std::filesystem::path& folder,
                               bool n32, const std::string& extra_config, std::string& error) {
    const auto config = write_recipe(elf, folder, extra_config, error);
    // Each step reads what the one before wrote, and && stops at the first failure, so error
    // describes that step.
    return !config.empty() && translate_recipe(config, error) && compile_host_program(folder, n32, error);
}

// The two ABIs need different emulators, so n32 has to match how the program was compiled.
inline Run run_qemu(const std::filesystem::path& elf, bool n32) {
    if (n32) return run({ZANTH_QEMU_MIPSN32_PATH, "-cpu", "R4000", elf.string()});
    return run({ZANTH_QEMU_MIPS_PATH, elf.string()});
}

// The translated program loads its image at run time and takes the blob's path and its load
// address as arguments.
inline Run run_host(const std::filesystem::path& folder, const std::filesystem::path& blob) {
    return run({(folder / "program.host").string(), blob.string(), fmt::format("0x{:08X}", image_base)});
}

} // namespace samples
