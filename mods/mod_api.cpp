/*
 * Forwards free functions to the one ModManager, almost all of them through a helper that takes
 * the mutex, makes the call and passes the result back. Two go round the helper: the lookup of the
 * mods folder and the flush of config saves. Scanning does more than forward: it gathers failures
 * and missing mods under the mutex, then prints them after letting go. Each call locks on its own,
 * so a sequence of calls is not one atomic step.
 */
#include "mods/mod_api.h"

#include "mods/mod_manager.h"
#include "platform/utf8.h"
#include "runtime/game_status.h"
#include "runtime/stored_roms.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace vexil::mods {

namespace {

// Runs `call` on the manager under the mod-manager mutex.
template <typename Call> decltype(auto) locked(Call&& call) {
    // The call runs, and a result returned by value is built, before the guard's destructor
    // releases the mutex. That lets the lambdas below capture their arguments by reference. The
    // decltype(auto) return type passes a reference through as a reference instead of copying what
    // it names.
    std::lock_guard lock(mod_manager_mutex());
    return call(mod_manager());
}

} // namespace

void register_memory_mod(const std::string& mod_id, std::span<const std::uint8_t> bytes) {
    locked([&](ModManager& m) { m.register_memory_mod(mod_id, bytes); });
}

void register_mod_issue(const std::string& mod_id, std::int32_t reason, const Version& version) {
    locked([&](ModManager& m) { m.register_mod_issue(mod_id, reason, version); });
}

std::size_t register_content_type(ModContentType type) {
    return locked([&](ModManager& m) { return m.register_content_type(std::move(type)); });
}

bool register_container_type(const std::string& extension, std::vector<std::size_t> content_types,
                             bool requires_manifest) {
    return locked([&](ModManager& m) {
        return m.register_container_type(extension, std::move(content_types), requires_manifest);
    });
}

void scan_mods() {
    // The mod list is applied under the same hold as the scan, so no caller ever sees the new mods
    // without their order and enabled sets.
    std::vector<std::string> missing;
    // Both lists are filled under the mutex and belong to this function, so the printing below
    // needs no lock and slow output does not hold up other users of the manager.
    const std::vector<ModOpenErrorDetails> failures = locked([&](ModManager& m) {
        std::vector<ModOpenErrorDetails> found = m.scan_mods_folder(get_mods_folder());
        // Must follow the scan, since the config is applied to the mods it opened. The result
        // leaves through the captured variable because the lambda already returns the open
        // failures.
        missing = m.load_mods_config();
        return found;
    });
    for (const ModOpenErrorDetails& failure : failures) {
        // The detail may be text from the package (an id, a version, an entry's name).
        const std::string details =
            failure.error_param.empty() ? "" : " (" + zanth::platform::escaped_text(failure.error_param) + ")";
        // The temporary strings behind the c_str() calls live until this whole statement ends, so
        // the pointers hold for the length of the printf call. With an empty error_param the line
        // ends after the error text, without brackets.
        std::printf("Error opening mod %s: %s%s\n", zanth::platform::escaped_path(failure.mod_path).c_str(),
                    mod_open_error_text(failure.error).c_str(), details.c_str());
    }
    for (const std::string& mod_id : missing) {
        std::printf("Enabled mod %s did not open; mods.json keeps it for when it does\n",
                    zanth::platform::escaped_text(mod_id).c_str());
    }
    // Standard output may be buffered, above all when it goes to a file or a pipe; the flush
    // brings the report out now.
    std::fflush(stdout);
}

void close_mods() {
    // The mutex keeps out other locked calls, but not code still using a reference or pointer
    // handed out earlier; such uses must have ended by now.
    locked([](ModManager& m) { m.close_mods(); });
}

// The scan calls this while it holds the mutex, so taking the mutex here would lock it twice on
// one thread.
std::filesystem::path get_mods_folder() {
    return get_config_folder() / "mods";
}

std::string get_mod_id_at(std::size_t index) {
    // Another thread may scan or close between two calls, so an index kept from an earlier call
    // need not name the same mod here.
    return locked([&](ModManager& m) { return m.get_mod_id_at(index); });
}

std::string get_mod_display_name_at(std::size_t index) {
    return locked([&](ModManager& m) { return m.get_mod_display_name_at(index); });
}

Version get_mod_version_at(std::size_t index) {
    return locked([&](ModManager& m) { return m.get_mod_version_at(index); });
}

std::filesystem::path get_mod_path_at(std::size_t index) {
    return locked([&](ModManager& m) { return m.get_mod_path_at(index); });
}

std::filesystem::path get_mod_path(const std::string& mod_id) {
    return locked([&](ModManager& m) { return m.get_mod_path(mod_id); });
}

std::string get_mod_id_from_filename(const std::string& file_name) {
    return locked([&](ModManager& m) { return m.get_mod_id_from_filename(file_name); });
}

const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) {
    // The lambda spells out its reference return type. Without it the lambda would return a copy,
    // and this function would hand back a reference to a temporary that is already gone.
    return locked(
        [&](ModManager& m) -> const std::vector<std::uint8_t>& { return m.get_mod_thumbnail(mod_id); });
}

const config::ConfigSchema& get_mod_config_schema(const std::string& mod_id) {
    return locked(
        [&](ModManager& m) -> const config::ConfigSchema& { return m.get_mod_config_schema(mod_id); });
}

config::Config* get_mod_config(const std::string& mod_id) {
    // The mutex covers only the lookup; the caller uses the pointer after it has been released.
    return locked([&](ModManager& m) { return m.get_mod_config(mod_id); });
}

std::int64_t get_mod_order_index(const std::string& mod_id) {
    return locked([&](ModManager& m) { return m.get_mod_order_index(mod_id); });
}

std::uint64_t get_mod_order_index_at(std::size_t index) {
    return locked([&](ModManager& m) { return m.get_mod_order_index_at(index); });
}

std::string get_latest_game_mode() {
    return locked([](ModManager& m) { return m.get_latest_game_mode(); });
}

void enable_mod(const std::string& mod_id, bool enabled) {
    locked([&](ModManager& m) { m.enable_mod(mod_id, enabled, true); });
}

void set_mod_index(const std::string& game_id, const std::string& mod_id, std::int64_t position) {
    locked([&](ModManager& m) { m.set_mod_index(game_id, mod_id, position); });
}

std::size_t count_custom_game_modes(const std::string& game_id, bool include_disabled) {
    return locked([&](ModManager& m) { return m.count_custom_game_modes(game_id, include_disabled); });
}

config::ConfigValue get_mod_config_value_at(std::size_t index, const std::string& option_id) {
    // The value is returned by value, so it stays usable whatever later happens to the mod.
    return locked([&](ModManager& m) { return m.get_mod_config_value_at(index, option_id); });
}

config::ConfigValue get_mod_config_value(const std::string& mod_id, const std::string& option_id) {
    return locked([&](ModManager& m) { return m.get_mod_config_value(mod_id, option_id); });
}

void set_mod_config_value_at(std::size_t index, const std::string& option_id, config::ConfigValue value) {
    locked([&](ModManager& m) { m.set_mod_config_value_at(index, option_id, std::move(value)); });
}

void set_mod_config_value(const std::string& mod_id, const std::string& option_id,
                          config::ConfigValue value) {
    locked([&](ModManager& m) { m.set_mod_config_value(mod_id, option_id, std::move(value)); });
}

DependencyStatus get_dependency_status_at(std::size_t index, const std::string& dependency_id) {
    return locked([&](ModManager& m) { return m.get_dependency_status_at(index, dependency_id); });
}

ModImport get_mod_import_at(std::size_t index, std::size_t import_number) {
    return locked([&](ModManager& m) { return m.get_mod_import_at(index, import_number); });
}

void flush_config_saves() {
    // Goes straight to the manager, so it does not wait here for a thread that holds the mutex.
    mod_manager().flush_config_saves();
}

bool is_mod_enabled(const std::string& mod_id) {
    return locked([&](ModManager& m) { return m.is_mod_enabled(mod_id); });
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    return locked([&](ModManager& m) { return m.is_mod_auto_enabled(mod_id); });
}

bool mod_has_issue(const std::string& mod_id, const Version& version) {
    return locked([&](ModManager& m) { return m.mod_has_issue(mod_id, version); });
}

std::int32_t mod_issue_reason(const std::string& mod_id) {
    // The reason and the version are read under separate holds, so a change may fall between the
    // two calls.
    return locked([&](ModManager& m) { return m.mod_issue_reason(mod_id); });
}

Version mod_issue_version(const std::string& mod_id) {
    return locked([&](ModManager& m) { return m.mod_issue_version(mod_id); });
}

} // namespace vexil::mods
