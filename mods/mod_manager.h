// The one mod manager of the process: the games mods may target, the kinds of content and container
// a mod may be, mods held in memory, known issues, the mods a scan of the mods folder opened (with
// their ids, file names and load order), the enabled sets, the mod list's paths and the queue of the
// background writer. The runtime reaches it through the mod system it is handed (runtime_link.cpp);
// everything else goes through the public functions of mod_api.h.
//
// Locks: the public functions hold the runtime's mod-manager mutex for every call. Inside,
// `mod_state_mutex` guards the opened mods, their tables, the load order and its lookup, the enabled
// sets, the running game, the latest game mode and the mod list's path: every member function that
// reads or writes one of them takes it, so the background writer, which never takes the mod-manager
// mutex, and a caller without it (applying "mods.json" after a scan) never meet a half-done change.
// `config_mutex` guards the mods' option values; the option-value operations take it alone, relying
// on the mod-manager mutex to keep the opened mods in place. The order is always the mod-manager
// mutex, then mod_state_mutex, then config_mutex; the writer's own batch locks come before
// mod_state_mutex.
// Content types' on_enabled and on_disabled run with mod_state_mutex held and must not call back
// into the manager; on_reordered runs after it was released.
#pragma once

#include "mods/config.h"
#include "mods/config_save_queue.h"
#include "mods/config_save_settle.h"
#include "mods/content_types.h"
#include "mods/hook_regeneration.h"
#include "mods/hook_regeneration_plan.h"
#include "mods/mod_errors.h"
#include "mods/mod_handle.h"
#include "mods/mod_issues.h"
#include "mods/mod_load_tables.h"
#include "mods/mod_manifest.h"
#include "runtime/mod_system.h"
#include "runtime/overlays.h"
#include "runtime/patch_sections.h"
#include "runtime/version.h"
#include "translator/live/bound_call_stub.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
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

// The dependency of a mod's import, as its symbol file names them.
struct ModImport {
    std::string dependency_id;
    std::string function_name;
};

// The answer a mod gets when it asks about one of its dependencies while it runs.
enum class DependencyStatus : std::uint32_t {
    Met = 0,            // loaded, in the required version or a later one
    NotADependency = 1, // the manifest lists no such dependency
    NotLoaded = 2,      // listed, but no mod of that id is loaded for the running game
    TooOld = 3,         // loaded in a version lower than required
};

// One required dependency that a load cannot satisfy.
struct DependencyFailure {
    ModLoadError error = ModLoadError::Good;
    std::string detail;
};

// What a position or a lookup reads when there is none.
inline constexpr std::uint64_t no_position = ~std::uint64_t{0};

class ModManager {
public:
    // Registers the content types "mod_syms.bin" (index 0, code) and "patch.bps" (index 1, ROM patch)
    // and the container ".nrm", which needs a manifest, and starts the background writer, which
    // writes a batch of requests once `settle` says the burst has settled. `settle` outlives the
    // manager.
    explicit ModManager(ConfigSaveSettle& settle = default_config_save_settle());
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
    // Applies "mods.json" to the opened mods: the load order (mods it does not list first, in opening
    // order) and the enabled sets (an unlisted mod follows its "enabled_by_default"). Writes nothing.
    // Called after a scan without the mod-manager mutex. Entries that name no opened mod stay in the
    // file; the enabled ones are returned, sorted, for the scan to report.
    // A copy of the list that is there but cannot be read (damaged JSON, no object, no regular file) is
    // named on standard error with why, one line per copy, and from then on "mods.json" is not written
    // until the player changes the mod list: the file stays as it is, and the ".bak" copy is never
    // replaced by a list that the defaults made up.
    std::vector<std::string> load_mods_config();
    // Enables or disables the mod (enabling also makes every mod it requires, directly or not, active;
    // disabling rebuilds that set), then queues a write of "mods.json" when asked. Nothing happens for
    // an id of no opened mod, a mod with a known issue, or, while a game runs, a mod that cannot be
    // switched then. A change asked with a save request is the player's: it lets "mods.json" be
    // written again after an unreadable one was kept.
    void enable_mod(const std::string& mod_id, bool enabled, bool request_save);
    // Moves the mod so that it stands at `position` among the mods of the game (all mods for an empty
    // game id), or last when fewer follow; a negative position counts as 0. A move is the player's
    // change of the mod list, as with enable_mod.
    void set_mod_index(const std::string& game_id, const std::string& mod_id, std::int64_t position);
    // The background writer's body; it returns after a ModConfigQueueEnd.
    void config_save_thread();
    // Writes at once, on the calling thread, whatever the background writer has collected and not
    // written yet (before the program ends without destroying the manager).
    void flush_config_saves();
    // The running game's index while one runs; no_position otherwise.
    void set_active_game(std::uint64_t game_index);

    // At game start: the mod joins the mods selected for this load (nothing for an id of no opened
    // mod). Only these count as present dependencies.
    void add_loaded_mod(const std::string& mod_id);
    // One entry per required dependency that is not loaded (MissingDependency, detail: its id) or
    // loaded in a lower version (WrongDependencyVersion, detail: requires mod "<id>" 1.2.0, got 1.1.5),
    // in manifest order; optional ones are never checked. The mod, when it has dependencies, and every
    // loaded mod it requires can no longer be switched while a game runs.
    void check_dependencies(ModHandle& mod, std::vector<DependencyFailure>& failures);
    // At game start, before a mod is loaded: MinimumVersionNotMet with the version's text when the
    // program is older than the mod needs, else Good after its content types' on_enabled ran.
    ModLoadError start_mod_load(ModHandle& mod, std::string& error_text);
    // Loads the mods enabled for the entry's game (and for `game_mode` when they offer one) into guest
    // memory from `first_free` on; `bytes_used` receives the bytes their code took. An empty list means
    // every mod loaded; otherwise the failures of the first phase that failed, with the load undone.
    // "Mods already loaded!" and an empty list while an earlier load's replacements stand.
    std::vector<ModLoadFailure> load_mods(const GameEntry& entry, const std::string& game_mode,
                                          std::uint8_t* rdram, std::uint32_t first_free,
                                          std::uint32_t& bytes_used);

    // The three steps of a code mod's load, each run for every code mod before the next starts.
    // Places the mod's sections from `load_address` on (each followed by its zeroed part, then the end
    // rounded up to 16 bytes plus 1024 bytes of room), applies its data relocations, counts its events
    // and gives its hooked points slots; `bytes_used` receives the bytes its area took, `detail` what
    // was wrong with a package file that could not be read.
    CodeModLoadError load_mod_code(std::uint8_t* rdram, const overlays::SectionRomMap& section_rom_map,
                                   ModHandle& mod, std::uint32_t load_address, bool has_rom_view,
                                   std::uint32_t& bytes_used, std::string& detail);
    // Builds the mod's code handle, opens the native libraries it lists and enters its functions in the
    // runtime's function map at their placed addresses.
    CodeModLoadError create_mod_code_handle(ModHandle& mod, std::uint32_t base_event_index,
                                            std::string& detail);
    // Binds base calls, imports, callbacks, hooks and section addresses, then writes a jump over every
    // base function the mod replaces (refused when another mod replaced it first, when the base game's
    // own patches replaced it and the replacement is not forced, or when the entry may be shorter than
    // the jump).
    CodeModLoadError link_mod(ModHandle& mod, std::size_t mod_index, const PatchedBaseFunctions& patched,
                              std::string& detail);
    // The last step of a load: every hooked base function whose slots no replacement runs is translated
    // again with calls of its slots (from `rom_view`, or from the base patches' code for a function they
    // replaced) and its native entry jumps to the new code. Empty on success; else one failure with an
    // empty mod id.
    std::vector<ModLoadFailure> regenerate_hooked_functions(std::vector<UnprocessedHook> hooks,
                                                            const overlays::SectionRomMap& section_rom_map,
                                                            const PatchedBaseFunctions& patched,
                                                            std::span<const std::uint8_t> rom_view);
    // Makes the runtime's event and hook-slot tables as large as the placed mods need, all slots
    // unprocessed.
    void size_event_and_hook_tables();
    // Undoes a load: the replaced and the regenerated base functions get their bytes back and every
    // table the load filled is emptied; the code handles stay until the next load replaces them.
    void unload_mods();
    const std::unordered_map<HookPoint, std::size_t, HookPointHash>& hook_slot_indices() const {
        return hook_slot_indices_;
    }
    const std::vector<bool>& processed_hook_slots() const { return processed_hook_slots_; }
    std::uint64_t num_events() const { return num_events_; }
    std::size_t replaced_function_count() const { return replaced_functions_.size(); }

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

    // The opened mods. The index forms take an opened index and answer the empty value past the end;
    // the id forms answer it for an id of no opened mod.
    std::size_t opened_mod_count() const;
    ModHandle& opened_mod(std::size_t index);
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
    // None for an id of no opened mod.
    std::optional<ModDetails> mod_details(const std::string& mod_id) const;
    // The opened mods in load order; those of the game unless the game id is empty (an unregistered
    // game matches none).
    std::vector<ModDetails> list_mod_details(const std::string& mod_game_id) const;
    // Mods of the game offering a custom game mode; active ones only unless `include_disabled`.
    std::size_t count_custom_game_modes(const std::string& mod_game_id, bool include_disabled) const;
    // A mod's option values (none for an unknown mod or option). Every set through these queues a
    // write of the mod's file, even for an option its schema lacks.
    config::ConfigValue get_mod_config_value_at(std::size_t index, const std::string& option_id) const;
    config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) const;
    void set_mod_config_value_at(std::size_t index, const std::string& option_id, config::ConfigValue value);
    void set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                              config::ConfigValue value);
    DependencyStatus get_dependency_status_at(std::size_t index, const std::string& dependency_id) const;
    // The import of that number in the loaded mod's symbol file; empty texts when there is none.
    ModImport get_mod_import_at(std::size_t index, std::size_t import_number) const;

    bool mod_has_issue(const std::string& mod_id, const Version& version) const;
    std::int32_t mod_issue_reason(const std::string& mod_id) const;
    Version mod_issue_version(const std::string& mod_id) const;

    // The mods loaded for the running game that carry code, in the order loading activated them.
    const std::vector<std::size_t>& code_mods_to_load() const { return code_mods_to_load_; }

private:
    friend void on_code_content_enabled(ModManager& manager, ModHandle& mod);

    // The helpers below expect mod_state_mutex held.
    const ModHandle* find_opened(const std::string& mod_id) const;
    const ModHandle* opened_at(std::size_t index) const;
    void fill_order_lookup();
    // The ids of "mods.json"'s order: the opened mods in load order, with the file's unopened
    // entries after the mod they followed.
    std::vector<std::string> written_order() const;
    std::uint64_t order_position(std::size_t index) const;
    // enable_mod without its save request; false when the mod may not be switched now (no opened mod
    // of that id, a known issue, or a running game it cannot be switched in).
    bool enable_mod_locked(const std::string& mod_id, bool enabled);
    bool game_running() const { return active_game_ != no_position; }
    void call_on_enabled(ModHandle& mod);
    void call_on_disabled(ModHandle& mod);
    // Adds every mod that `mod_id` requires, directly or through others, to `required`; optional
    // dependencies and those with a known issue are left out. `on_added` sees each id added.
    template <typename OnAdded>
    void collect_required(const std::string& mod_id, std::unordered_set<std::string>& required,
                          OnAdded&& on_added) const;
    ModDetails details_of(const ModHandle& mod) const;
    // Pushes a request for the writer (lock-free; any lock may be held).
    void queue_save(ModConfigQueueItem item);
    // Takes one request into the pending batch; false for ModConfigQueueEnd.
    bool take_request(const ModConfigQueueItem& item);
    // Writes and empties the pending batch.
    void write_pending_batch();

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
    mutable std::mutex config_mutex_;
    ModConfigSaveQueue config_save_queue_;
    // The writer's batch: filled by whoever takes requests off the queue, written by one at a time.
    std::mutex save_batch_mutex_;
    std::mutex save_write_mutex_;
    std::condition_variable request_taken_;
    std::atomic<std::uint64_t> requests_pushed_{0};
    std::uint64_t requests_taken_ = 0; // under save_batch_mutex_
    std::unordered_set<std::string> pending_mod_saves_;
    bool pending_mods_json_save_ = false;
    ConfigSaveSettle& settle_;
    std::uint64_t active_game_ = no_position;
    std::filesystem::path mods_json_path_;
    std::filesystem::path config_folder_;
    std::vector<std::size_t> code_mods_to_load_;
    // Filled by a load at game start, emptied by unload_mods.
    std::uint64_t num_events_ = 0;
    std::unordered_map<HookPoint, std::size_t, HookPointHash> hook_slot_indices_;
    std::vector<bool> processed_hook_slots_;
    std::unordered_map<vexil_host_function_t, ReplacedFunction> replaced_functions_;
    std::vector<N64Vexil::BoundCallStub> bound_call_stubs_;
    // Base functions translated again with their hooks, and the entries that jump into that code; the
    // entries are restored before the code goes.
    std::unique_ptr<ModCodeHandle> regenerated_code_handle_;
    std::unique_ptr<ModCodeHandle> regenerated_patch_code_handle_;
    std::vector<RegeneratedEntry> regenerated_entries_;
    const config::ConfigSchema empty_config_schema_;
    const std::vector<std::uint8_t> empty_thumbnail_;
    std::size_t code_content_type_ = 0;
    std::size_t rom_patch_content_type_ = 0;
    std::string latest_game_mode_;
    // Entries of "mods.json" that name no opened mod (missing or broken packages), kept in the file
    // so that they come back when the package is fixed: the enabled ids, and each listed id with the
    // opened mod it followed in the file (empty: listed before every opened mod).
    std::unordered_set<std::string> unopened_enabled_;
    std::vector<std::pair<std::string, std::string>> unopened_order_;
    // Set when the last reading of "mods.json" met a copy that cannot be read: the writer leaves the
    // file alone until the player changes the mod list.
    bool keep_mods_json_ = false;
    std::thread config_save_thread_;
};

// The content type "mod_syms.bin" becomes active: a mod loaded for the running game is queued for
// code loading.
void on_code_content_enabled(ModManager& manager, ModHandle& mod);

// The one instance, built before main.
ModManager& mod_manager();

// Hands this mod system to the runtime (once, before the runtime starts or games are registered).
void install_into_runtime();

} // namespace vexil::mods
