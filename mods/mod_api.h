// The public mod API: what the rest of the program and the mod exports ask of the one mod manager.
// Each function holds the runtime's mod-manager mutex for the whole call, except those marked "no
// lock". Index forms take an opened index and answer the empty value past the end; id forms answer it
// for an id of no opened mod.
#pragma once

#include "mods/config.h"
#include "mods/content_types.h"
#include "mods/mod_issues.h"
#include "mods/mod_manager.h"
#include "runtime/version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vexil::mods {

void register_memory_mod(const std::string& mod_id, std::span<const std::uint8_t> bytes);
void register_mod_issue(const std::string& mod_id, std::int32_t reason, const Version& version);
std::size_t register_content_type(ModContentType type);
bool register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                             bool requires_manifest);

// Opens the mods of the mods folder and those held in memory, then reports every one that failed to
// open. The mutex is held for the scan and for applying "mods.json" to what it opened, not for the
// report.
void scan_mods();
void close_mods();
// The configuration folder's "mods" (no lock).
std::filesystem::path get_mods_folder();

std::string get_mod_id_at(std::size_t index);
std::string get_mod_display_name_at(std::size_t index);
Version get_mod_version_at(std::size_t index);
std::filesystem::path get_mod_path_at(std::size_t index);
std::filesystem::path get_mod_path(const std::string& mod_id);
std::string get_mod_id_from_filename(const std::string& file_name);
// The returned references stay valid until the next scan or close.
const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id);
const config::ConfigSchema& get_mod_config_schema(const std::string& mod_id);
config::Config* get_mod_config(const std::string& mod_id);
std::int64_t get_mod_order_index(const std::string& mod_id);
std::uint64_t get_mod_order_index_at(std::size_t index);
std::string get_latest_game_mode();

void enable_mod(const std::string& mod_id, bool enabled);
void set_mod_index(const std::string& game_id, const std::string& mod_id, std::int64_t position);
std::size_t count_custom_game_modes(const std::string& game_id, bool include_disabled);
config::ConfigValue get_mod_config_value_at(std::size_t index, const std::string& option_id);
config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id);
void set_mod_config_value_at(std::size_t index, const std::string& option_id, config::ConfigValue value);
void set_mod_config_value(const std::string& mod_id, const std::string& option_id, config::ConfigValue value);
DependencyStatus get_dependency_status_at(std::size_t index, const std::string& dependency_id);
ModImport get_mod_import_at(std::size_t index, std::size_t import_number);
// Writes what the background writer holds back, at once (no lock; on the way out of the program).
void flush_config_saves();

bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool mod_has_issue(const std::string& mod_id, const Version& version);
std::int32_t mod_issue_reason(const std::string& mod_id);
Version mod_issue_version(const std::string& mod_id);
// mod_issue_reason_text (mod_issues.h) takes no lock.

} // namespace vexil::mods
