// The one mod manager of the process: the games mods may target, the kinds of content and container
// a mod may be, mods held in memory, known issues, the mods a scan of the mods folder opened (with
// their ids, file names and load order), the enabled sets, the mod list's paths and the queue of the
// background writer. The runtime reaches it through the mod system it is handed (runtime_link.cpp);
// everything else goes through the public functions of mod_api.h.
//
// Locks: the caller holds the runtime's mod-manager mutex for every call. Inside, `mod_state_mutex`
// guards the opened mods, their tables, the load order, the enabled sets and the latest game mode for
// the background writer, which never takes the mod-manager mutex. The order is always the mod-manager
// mutex, then mod_state_mutex, then the mods' option-value lock.
#pragma once

#include "mods/config.h"
#include "mods/config_save_queue.h"
#include "mods/content_types.h"
#include "mods/mod_errors.h"
#include "mods/mod_handle.h"
#include "mods/mod_issues.h"
#include "mods/mod_manifest.h"
#include "runtime/mod_system.h"
#include "runtime/version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexil::mods {

// One candidate of a scan that failed to open.
struct ModOpenErrorDetails {
    std::filesystem::path mod_path; // the folder entry, or the id of a mod held in memory
    ModOpenError error = ModOpenError::Good;
    std::string error_param;
};

// What a position or a lookup reads when there is none.
inline constexpr std::uint64_t no_position = ~std::uint64_t{0};

class ModManager {
public:
    // Registers the content types "mod_syms.bin" (index 0, code) and "patch.bps" (index 1, ROM patch)
    // and the container ".nrm", which needs a manifest.
    ModManager();
    ModManager(const ModManager&) = delete;
    ModManager& operator=(const ModManager&) = delete;
    ~ModManager();

    // Registration. A game id registered twice keeps its first index.
    void register_game(const std::string& game_id);
    std::size_t register_content_type(ModContentType type);
    // False, with nothing changed, for an index past the content types, an extension that holds a
    // "." or one already registered. `extension` comes without its dot ("zip").
    bool register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                                 bool requires_manifest);
    // The bytes stay the registrar's and must outlive the manager; an id registered before stays.
    void register_memory_mod(const std::string& mod_id, std::span<const std::uint8_t> bytes);
    void register_mod_issue(const std::string& mod_id, std::int32_t reason, const Version& version);

    // Opening one mod, recorded with add_opened_mod when it opens cleanly. `error_param` receives the
    // failure's detail. An empty `supported_content_types` looks for every registered content type.
    ModOpenError open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                    const std::vector<std::size_t>& supported_content_types,
                                    bool requires_manifest);
    ModOpenError open_mod_from_memory(std::span<const std::uint8_t> bytes, std::string& error_param,
                                      const std::vector<std::size_t>& supported_content_types,
                                      bool requires_manifest);
    // The common part, given a fresh manifest that holds the package path and its file handle.
    ModOpenError open_mod(ModManifest& manifest, std::string& error_param,
                          const std::vector<std::size_t>& supported_content_types, bool requires_manifest);
    void add_opened_mod(ModManifest manifest, config::Config config, std::vector<std::size_t> game_indices,
                        std::vector<std::size_t> content_types, std::vector<std::uint8_t> thumbnail);
    // Forgets every opened mod with the load order and the enabled sets; registrations stay.
    void close_mods();
    // Closes the opened mods, then opens every mod of `folder` and every mod held in memory. Prints
    // what it opens and skips; the failures come back in the order they happened.
    std::vector<ModOpenErrorDetails> scan_mods_folder(const std::filesystem::path& folder);
    void rebuild_order_lookup();

    // At game start, before a mod is loaded: MinimumVersionNotMet with the version's text when the
    // program is older than the mod needs, else Good after its content types' on_enabled ran.
    ModLoadError start_mod_load(ModHandle& mod, std::string& error_text);
    // Stand-in until loading lands: loads nothing and reports success.
    std::vector<ModLoadFailure> load_mods(const GameEntry& entry, const std::string& game_mode,
                                          std::uint8_t* rdram, std::uint32_t first_free,
                                          std::uint32_t& bytes_used);

    void set_mods_json_path(std::filesystem::path path);
    void set_config_folder(std::filesystem::path path);
    void set_latest_game_mode(const std::string& game_mode);
    std::string get_latest_game_mode() const;

    // Registrations.
    const std::vector<ModContentType>& content_types() const { return content_types_; }
    const std::unordered_map<std::string, ModContainerType>& container_types() const {
        return container_types_;
    }
    // The game's index, or no_position.
    std::uint64_t game_index(const std::string& game_id) const;
    std::size_t code_content_type() const { return code_content_type_; }
    std::size_t rom_patch_content_type() const { return rom_patch_content_type_; }
    ModConfigSaveQueue& config_save_queue() { return config_save_queue_; }

    // The opened mods. The index forms take an opened index and answer the empty value past the end;
    // the id forms answer it for an id of no opened mod.
    std::size_t opened_mod_count() const { return opened_mods_.size(); }
    ModHandle& opened_mod(std::size_t index) { return opened_mods_.at(index); }
    std::string get_mod_id_at(std::size_t index) const;
    std::string get_mod_display_name_at(std::size_t index) const;
    Version get_mod_version_at(std::size_t index) const;
    std::filesystem::path get_mod_path_at(std::size_t index) const;
    std::filesystem::path get_mod_path(const std::string& mod_id) const;
    // The id of the mod whose package has this file name (no folders), or empty.
    std::string get_mod_id_from_filename(const std::string& file_name) const;
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    const config::ConfigSchema& get_mod_config_schema(const std::string& mod_id) const;
    config::Config* get_mod_config(const std::string& mod_id);
    // The mod's position in the load order, -1 for an id of no opened mod.
    std::int64_t get_mod_order_index(const std::string& mod_id) const;
    // no_position when the mod has no place in the order.
    std::uint64_t get_mod_order_index_at(std::size_t index) const;
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    // Stand-ins until the mods' details are answered: none, and an empty list.
    std::optional<ModDetails> mod_details(const std::string& mod_id) const;
    std::vector<ModDetails> list_mod_details(const std::string& mod_game_id) const;

    bool mod_has_issue(const std::string& mod_id, const Version& version) const;
    std::int32_t mod_issue_reason(const std::string& mod_id) const;
    Version mod_issue_version(const std::string& mod_id) const;

    // The mods loaded for the running game that carry code, in the order loading activated them.
    const std::vector<std::size_t>& code_mods_to_load() const { return code_mods_to_load_; }

private:
    friend void on_code_content_enabled(ModManager& manager, ModHandle& mod);

    const ModHandle* find_opened(const std::string& mod_id) const;
    const ModHandle* opened_at(std::size_t index) const;

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, ModContainerType> container_types_;
    std::unordered_map<std::string, std::uint64_t> game_indices_;
    std::unordered_map<std::string, std::span<const std::uint8_t>> memory_mods_;
    std::vector<ModHandle> opened_mods_;
    std::unordered_map<std::string, std::size_t> opened_mod_ids_;
    std::unordered_map<std::string, std::size_t> opened_mod_filenames_;
    std::vector<std::size_t> mod_order_;
    std::vector<std::uint64_t> mod_order_lookup_;
    mutable std::mutex mod_state_mutex_;
    std::unordered_set<std::string> opened_ids_;
    std::unordered_set<std::string> enabled_mods_;
    std::unordered_set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, ModIssue> mod_issues_;
    std::unordered_map<std::string, std::size_t> loaded_mods_;
    ModConfigSaveQueue config_save_queue_;
    std::filesystem::path mods_json_path_;
    std::filesystem::path config_folder_;
    std::vector<std::size_t> code_mods_to_load_;
    const config::ConfigSchema empty_config_schema_;
    const std::vector<std::uint8_t> empty_thumbnail_;
    std::size_t code_content_type_ = 0;
    std::size_t rom_patch_content_type_ = 0;
    std::string latest_game_mode_;
};

// The content type "mod_syms.bin" becomes active: a mod loaded for the running game is queued for
// code loading.
void on_code_content_enabled(ModManager& manager, ModHandle& mod);

// The one instance, built before main.
ModManager& mod_manager();

// Hands this mod system to the runtime (once, before the runtime starts or games are registered).
void install_into_runtime();

} // namespace vexil::mods
