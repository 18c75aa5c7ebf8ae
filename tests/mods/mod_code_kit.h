// Code mods made in the tests: a translator context written out as "mod_syms.bin" beside its
// "mod_binary.bin", packed into a mod record of a manager whose package is held in memory.
#pragma once

#include "mods/mod_file_handle.h"
#include "mods/mod_manager.h"
#include "translator/context.h"
#include "translator/mod_symbols.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mod_test {

// A package's files held in memory; those in `failures` are there but read with the given fault.
class MemoryFiles final : public vexil::mods::ModFileHandle {
public:
    explicit MemoryFiles(std::map<std::string, std::vector<std::uint8_t>> files,
                         std::map<std::string, vexil::mods::PackageFileRead> failures = {})
        : files_(std::move(files)), failures_(std::move(failures)) {}
    using vexil::mods::ModFileHandle::read_file;
    std::vector<std::uint8_t> read_file(const std::string& filepath,
                                        vexil::mods::PackageFileRead& outcome) const override {
        if (const auto failed = failures_.find(filepath); failed != failures_.end()) {
            outcome = failed->second;
            return {};
        }
        const auto found = files_.find(filepath);
        const bool exists = found != files_.end();
        outcome = exists ? vexil::mods::PackageFileRead::Ok : vexil::mods::PackageFileRead::Missing;
        return exists ? found->second : std::vector<std::uint8_t>{};
    }
    bool file_exists(const std::string& filepath) const override {
        return files_.contains(filepath) || failures_.contains(filepath);
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, vexil::mods::PackageFileRead> failures_;
};

inline std::size_t add_section(N64Vexil::Context& context, std::uint32_t offset, std::uint32_t guest_address,
                               std::uint32_t size, std::uint32_t bss_size = 0, bool fixed = false) {
    N64Vexil::Section section;
    section.rom_addr = offset;
    section.ram_addr = guest_address;
    section.size = size;
    section.bss_size = bss_size;
    section.fixed_address = fixed;
    section.globally_loaded = fixed; // the reader takes fixed sections only so
    section.relocatable = !fixed;
    context.sections.push_back(std::move(section));
    context.section_functions.emplace_back();
    return context.sections.size() - 1;
}

// A function of `words` instructions at `guest_address` of the section; its bytes come from the
// section file at the same distance from the section's start.
inline std::size_t add_function(N64Vexil::Context& context, std::size_t section, std::uint32_t guest_address,
                                std::size_t words, std::string name = {}) {
    N64Vexil::Function function;
    function.vram = guest_address;
    function.rom = context.sections[section].rom_addr + (guest_address - context.sections[section].ram_addr);
    function.words.assign(words, 0);
    function.section_index = static_cast<std::uint16_t>(section);
    function.name = std::move(name);
    context.functions.push_back(std::move(function));
    context.section_functions[section].push_back(context.functions.size() - 1);
    return context.functions.size() - 1;
}

inline std::size_t add_dependency(N64Vexil::Context& context, const std::string& id) {
    context.dependencies_by_name.emplace(id, context.dependencies.size());
    context.dependencies.push_back(id);
    context.dependency_events_by_name.emplace_back();
    context.dependency_imports_by_name.emplace_back();
    return context.dependencies.size() - 1;
}

// The manifest of a code mod with id `mod_id` at `path`, with the files of a written context (and those
// that are there but cannot be read).
inline vexil::mods::ModManifest code_manifest(const std::string& mod_id, const std::filesystem::path& path,
                                              std::map<std::string, std::vector<std::uint8_t>> files,
                                              std::map<std::string, vexil::mods::PackageFileRead> failures = {}) {
    vexil::mods::ModManifest manifest;
    manifest.mod_id = mod_id;
    manifest.display_name = mod_id;
    manifest.mod_path = path;
    manifest.game_ids = {"zanth1"};
    manifest.version = vexil::Version{1, 0, 0, {}};
    manifest.minimum_vexil_version = vexil::Version{0, 0, 0, {}};
    manifest.file_handle = std::make_unique<MemoryFiles>(std::move(files), std::move(failures));
    return manifest;
}

inline std::map<std::string, std::vector<std::uint8_t>> code_files(const N64Vexil::Context& context,
                                                                   std::vector<std::uint8_t> binary) {
    return {{"mod_syms.bin", N64Vexil::write_mod_symbol_file(context)},
            {"mod_binary.bin", std::move(binary)}};
}

} // namespace mod_test
