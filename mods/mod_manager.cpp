/*
 * Holds the mod registry: registrations of games, content types, containers and issues, and the
 * opened mods with tables that find them by id, file name and load position. Those tables store
 * indices into one vector, so adding and closing mods change them together under one mutex. Adding
 * a mod only appends to the order; the lookup has to be rebuilt before its position can be read.
 * When a load starts, the version check comes first, then content type callbacks collect the code
 * mods. Save requests go through a queue to a thread that the constructor starts and the
 * destructor joins.
 */
#include "mods/mod_manager.h"

#include "mods/version_order.h"

#include <cstdlib>
#include <utility>

namespace vexil::mods {

ModManager::ModManager(ConfigSaveSettle& settle) : settle_(settle) {
    // Registration order decides the indices: this type gets 0 and the ROM patch gets 1, before
    // other code can register a type.
    code_content_type_ =
        register_content_type({"mod_syms.bin", false, &on_code_content_enabled, nullptr, nullptr});
    rom_patch_content_type_ = register_content_type({"patch.bps", false, nullptr, nullptr, nullptr});
    register_container_type("nrm", {}, true);
    config_save_thread_ = std::thread([this] { config_save_thread(); });
}

ModManager::~ModManager() {
    // The end request must be queued before the join, because the writer's loop returns only after
    // taking it.
    queue_save(ModConfigQueueEnd{});
    config_save_thread_.join();
}

void ModManager::register_game(const std::string& game_id) {
    // The index is the map's size before insertion: the first game gets 0, the second 1.
    // Registering an id again inserts nothing and uses up no index.
    game_indices_.try_emplace(game_id, game_indices_.size());
}

// The returned index is the type's position in the vector. Containers and opened mods refer to
// types by it, so entries must not be removed or reordered.
std::size_t ModManager::register_content_type(ModContentType type) {
    content_types_.push_back(std::move(type));
    return content_types_.size() - 1;
}

bool ModManager::register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                                         bool requires_manifest) {
    // Everything is checked before the map is touched, so a refused call leaves no partial entry.
    for (std::size_t type : content_types) {
        if (type >= content_types_.size()) return false;
    }
    if (extension.find('.') != std::string::npos) return false;
    // The key is stored with its dot: "zip" becomes ".zip". The second member of the result is
    // false when that key already exists.
    return container_types_
        .try_emplace("." + extension, ModContainerType{std::move(content_types), requires_manifest})
        .second;
}

void ModManager::register_memory_mod(const std::string& mod_id, std::span<const std::uint8_t> bytes) {
    memory_mods_.try_emplace(mod_id, bytes);
}

void ModManager::register_mod_issue(const std::string& mod_id, std::int32_t reason, const Version& version) {
    // Unlike games and memory mods, a later registration for the same id replaces the earlier one.
    mod_issues_.insert_or_assign(mod_id, ModIssue{reason, version});
}

void ModManager::add_opened_mod(ModManifest manifest, config::Config config,
                                std::vector<std::size_t> game_indices, std::vector<std::size_t> content_types,
                                std::vector<std::uint8_t> thumbnail) {
    std::lock_guard lock(mod_state_mutex_);
    // Taken before the mod is appended, so it is the slot the new handle will occupy.
    const std::size_t index = opened_mods_.size();
    opened_mod_ids_.try_emplace(manifest.mod_id, index);
    // This refers to the string inside the manifest, so the file name must be extracted before the
    // manifest is moved below. For "mods/a.nrm" the last slash is at 4 and the key is "a.nrm"; a
    // path without a slash is used whole.
    const std::string& path = manifest.mod_path.native();
    const std::size_t slash = path.find_last_of("/\\");
    opened_mod_filenames_.try_emplace(slash == std::string::npos ? path : path.substr(slash + 1), index);
    opened_mods_.emplace_back(content_types_, std::move(manifest), std::move(config), std::move(game_indices),
                              std::move(content_types), std::move(thumbnail));
    mod_order_.push_back(index);
}

// Pointers and references handed out to opened mods, their configs or thumbnails are invalid after
// this.
void ModManager::close_mods() {
    std::lock_guard lock(mod_state_mutex_);
    opened_mod_ids_.clear();
    opened_mod_filenames_.clear();
    opened_mods_.clear();
    mod_order_.clear();
    mod_order_lookup_.clear();
    opened_ids_.clear();
    enabled_mods_.clear();
    auto_enabled_mods_.clear();
}

// The mutex is not recursive, so code that already holds it must call fill_order_lookup instead.
void ModManager::rebuild_order_lookup() {
    std::lock_guard lock(mod_state_mutex_);
    fill_order_lookup();
}

// Inverts the load order: an order of {2, 0, 1} gives the lookup {1, 2, 0}. Mods missing from the
// order keep no_position, and an order entry past the opened mods makes at() throw.
void ModManager::fill_order_lookup() {
    mod_order_lookup_.assign(opened_mods_.size(), no_position);
    for (std::size_t position = 0; position < mod_order_.size(); ++position) {
        mod_order_lookup_.at(mod_order_[position]) = position;
    }
}

ModLoadError ModManager::start_mod_load(ModHandle& mod, std::string& error_text) {
    mod.section_load_addresses.clear();
    const Version& minimum = mod.manifest.minimum_vexil_version;
    // Checked before the callbacks, so a mod that needs a newer program triggers none of them. An
    // equal version passes.
    if (compare_versions(get_project_version(), minimum) < 0) {
        error_text = minimum.to_string();
        return ModLoadError::MinimumVersionNotMet;
    }
    for (std::size_t type : mod.mod_content_types) {
        // Callbacks are optional; the ROM patch type, for one, registers none.
        if (type < content_types_.size() && content_types_[type].on_enabled != nullptr) {
            content_types_[type].on_enabled(*this, mod);
        }
    }
    return ModLoadError::Good;
}

void on_code_content_enabled(ModManager& manager, ModHandle& mod) {
    // A mod that is not in the loaded set is passed over, so enabling it alone does not queue its
    // code.
    const auto loaded = manager.loaded_mods_.find(mod.manifest.mod_id);
    if (loaded != manager.loaded_mods_.end()) manager.code_mods_to_load_.push_back(loaded->second);
}

void ModManager::set_mods_json_path(std::filesystem::path path) {
    std::lock_guard lock(mod_state_mutex_);
    mods_json_path_ = std::move(path);
}

void ModManager::set_config_folder(std::filesystem::path path) {
    config_folder_ = std::move(path);
}

// The background writer copies the game mode under the state lock, so it is written under it too.
void ModManager::set_latest_game_mode(const std::string& game_mode) {
    {
        std::lock_guard lock(mod_state_mutex_);
        latest_game_mode_ = game_mode;
    }
    // Queued after the new value is stored, so the writer handling this request cannot read the
    // older mode.
    queue_save(ModConfigSetLatestGamemode{});
}

std::string ModManager::get_latest_game_mode() const {
    std::lock_guard lock(mod_state_mutex_);
    return latest_game_mode_;
}

std::uint64_t ModManager::game_index(const std::string& game_id) const {
    const auto found = game_indices_.find(game_id);
    return found == game_indices_.end() ? no_position : found->second;
}

// The pointer leads into the opened mods' vector, so it is good only while the caller's lock keeps
// that vector unchanged.
const ModHandle* ModManager::find_opened(const std::string& mod_id) const {
    const auto found = opened_mod_ids_.find(mod_id);
    return found == opened_mod_ids_.end() ? nullptr : &opened_mods_[found->second];
}

const ModHandle* ModManager::opened_at(std::size_t index) const {
    return index < opened_mods_.size() ? &opened_mods_[index] : nullptr;
}

std::size_t ModManager::opened_mod_count() const {
    std::lock_guard lock(mod_state_mutex_);
    return opened_mods_.size();
}

// Unlike the index getters, this throws std::out_of_range past the end. The lock covers only the
// lookup, so the caller must keep the mods from being closed or added to while it uses the
// reference.
ModHandle& ModManager::opened_mod(std::size_t index) {
    std::lock_guard lock(mod_state_mutex_);
    return opened_mods_.at(index);
}

std::string ModManager::get_mod_id_at(std::size_t index) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    // The text is copied while the lock is held, so the result stays usable after the mods are
    // closed.
    return mod != nullptr ? mod->manifest.mod_id : std::string();
}

std::string ModManager::get_mod_display_name_at(std::size_t index) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    return mod != nullptr ? mod->manifest.display_name : std::string();
}

Version ModManager::get_mod_version_at(std::size_t index) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    return mod != nullptr ? mod->manifest.version : Version{};
}

std::filesystem::path ModManager::get_mod_path_at(std::size_t index) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = opened_at(index);
    return mod != nullptr ? mod->manifest.mod_path : std::filesystem::path();
}

std::filesystem::path ModManager::get_mod_path(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = find_opened(mod_id);
    return mod != nullptr ? mod->manifest.mod_path : std::filesystem::path();
}

std::string ModManager::get_mod_id_from_filename(const std::string& file_name) const {
    std::lock_guard lock(mod_state_mutex_);
    const auto found = opened_mod_filenames_.find(file_name);
    return found == opened_mod_filenames_.end() ? std::string() : opened_mods_[found->second].manifest.mod_id;
}

const std::vector<std::uint8_t>& ModManager::get_mod_thumbnail(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = find_opened(mod_id);
    // The fallback is a member rather than a temporary, because the returned reference must
    // outlive the call.
    return mod != nullptr ? mod->thumbnail : empty_thumbnail_;
}

const config::ConfigSchema& ModManager::get_mod_config_schema(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const ModHandle* mod = find_opened(mod_id);
    return mod != nullptr ? mod->config.get_schema() : empty_config_schema_;
}

// The lock is released on return; reads and writes of option values through this pointer are
// guarded by config_mutex_ instead.
config::Config* ModManager::get_mod_config(const std::string& mod_id) {
    std::lock_guard lock(mod_state_mutex_);
    const auto found = opened_mod_ids_.find(mod_id);
    return found == opened_mod_ids_.end() ? nullptr : &opened_mods_[found->second].config;
}

std::int64_t ModManager::get_mod_order_index(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    const auto found = opened_mod_ids_.find(mod_id);
    if (found == opened_mod_ids_.end()) return -1;
    // An opened mod without a place in the order also reads as -1, since no_position has all 64
    // bits set.
    return static_cast<std::int64_t>(order_position(found->second));
}

std::uint64_t ModManager::get_mod_order_index_at(std::size_t index) const {
    std::lock_guard lock(mod_state_mutex_);
    return order_position(index);
}

std::uint64_t ModManager::order_position(std::size_t index) const {
    // The lookup can be shorter than the opened mods until it is rebuilt after an addition, so the
    // bound is its own size.
    return index < mod_order_lookup_.size() ? mod_order_lookup_[index] : no_position;
}

bool ModManager::is_mod_enabled(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    return enabled_mods_.contains(mod_id);
}

bool ModManager::is_mod_auto_enabled(const std::string& mod_id) const {
    std::lock_guard lock(mod_state_mutex_);
    return auto_enabled_mods_.contains(mod_id);
}

// An issue counts only if issue_applies accepts the given version; the two getters below report
// the registered entry whatever the version.
bool ModManager::mod_has_issue(const std::string& mod_id, const Version& version) const {
    const auto found = mod_issues_.find(mod_id);
    return found != mod_issues_.end() && issue_applies(found->second, version);
}

std::int32_t ModManager::mod_issue_reason(const std::string& mod_id) const {
    const auto found = mod_issues_.find(mod_id);
    return found == mod_issues_.end() ? 0 : found->second.reason;
}

Version ModManager::mod_issue_version(const std::string& mod_id) const {
    const auto found = mod_issues_.find(mod_id);
    return found == mod_issues_.end() ? ModIssue{}.version : found->second.version;
}

namespace {

// Built during static initialisation and freed at a normal end of the process (the program itself
// ends without one).
ModManager* create_manager() {
    ModManager* manager = new ModManager();
    // atexit takes a plain function pointer, so the lambda captures nothing and reaches the
    // instance through mod_manager(). Deleting it runs the destructor, which ends and joins the
    // writer.
    std::atexit([] { delete &mod_manager(); });
    return manager;
}

} // namespace

ModManager& mod_manager() {
    // Initialisation of a local static is thread-safe and happens on the first call, so another
    // file's static initialiser may call this before the reference below is set.
    static ModManager* const manager = create_manager();
    return *manager;
}

namespace {

// Nothing reads this reference; binding it makes the call that builds the manager during static
// initialisation.
[[maybe_unused]] ModManager& built_before_main = mod_manager();

} // namespace

} // namespace vexil::mods
