// The record of one opened mod: its manifest with the package's file handle, its configuration, the
// content it carries, its thumbnail and the games it is for, and what loading at game start fills in
// (code handle, translator context, section addresses, export and event tables, native libraries).
#pragma once

#include "mods/code_handle.h"
#include "mods/config.h"
#include "mods/content_types.h"
#include "mods/loaded_library.h"
#include "mods/mod_manifest.h"
#include "translator/context.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexil::mods {

class ModHandle {
public:
    // `content_types` are the manager's registered kinds of content, which `mod_content_types` index.
    ModHandle(const std::vector<ModContentType>& content_types, ModManifest manifest, config::Config config,
              std::vector<std::size_t> mod_game_indices, std::vector<std::size_t> mod_content_types,
              std::vector<std::uint8_t> thumbnail);
    ModHandle(ModHandle&&) noexcept = default;
    ModHandle& operator=(ModHandle&&) noexcept = default;
    ModHandle(const ModHandle&) = delete;
    ModHandle& operator=(const ModHandle&) = delete;
    ~ModHandle() = default;

    // Export name -> function number, from the translator context's exports; a repeated name keeps its
    // first entry.
    void build_export_table();
    // Event name -> the mod's own event number; a repeated name keeps its first entry.
    void build_event_table();
    std::size_t event_count() const;
    // The mod's own export through its code handle, else a function of its native libraries.
    std::optional<FunctionRef> find_export(const std::string& name) const;
    // The global index of one of the mod's events.
    std::optional<std::uint32_t> find_event(const std::string& name) const;
    bool supports_game(std::uint64_t game_index) const;

    ModManifest manifest;
    config::Config config;
    std::unique_ptr<ModCodeHandle> code_handle;
    std::unique_ptr<N64Vexil::Context> translator_context;
    // Guest address of each of the mod's code sections once loading placed them.
    std::vector<std::int32_t> section_load_addresses;
    std::vector<std::size_t> mod_content_types;
    std::vector<std::uint8_t> thumbnail;
    std::unordered_map<std::string, std::size_t> exports_by_name;
    std::unordered_map<std::string, FunctionRef> native_exports;
    std::unordered_map<std::string, std::size_t> events_by_name;
    std::vector<LoadedLibrary> loaded_libraries;
    std::vector<std::size_t> mod_game_indices;
    // Whether the mod may be switched on or off while a game runs: every content type it carries
    // allows that (a mod without content does). The dependency check of a load may clear it.
    bool runtime_toggleable = true;
};

} // namespace vexil::mods
