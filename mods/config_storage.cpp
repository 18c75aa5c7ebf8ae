// A configuration's file: reading it (or its ".bak" copy), turning stored JSON into option values and
// back, and replacing it safely.
#include "mods/config.h"

#include "mods/json_file.h"
#include "mods/json_text.h"
#include "mods/saturating_int.h"
#include "mods/stored_file.h"
#include "platform/file_name.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runtime/backup_file.h"
#include "runtime/stored_roms.h"
#include "runtime/version.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>

namespace vexil::config {

namespace {

// Larger files are not read: nothing a mod can declare needs this much.
constexpr std::size_t max_file_size = 1024 * 1024;

// One line for an option file that is there but gives no values, with why and what is used instead.
void report_unreadable(const std::filesystem::path& path, const std::string& problem,
                       const std::string& instead) {
    // The path is escaped here because a file name can come from a mod's manifest. The other two
    // texts are printed as given, so callers escape the names they put into them.
    std::fprintf(stderr, "[zanth] mods: option file %s cannot be read (%s); %s\n",
                 zanth::platform::escaped_path(path).c_str(), problem.c_str(), instead.c_str());
    std::fflush(stderr);
}

// The stored member for one option; absent when the value cannot be written for the option's kind (a
// value set from outside with another tag, or an Enum position that no entry has).
std::optional<nlohmann::json> stored_value(const ConfigOption& option, const ConfigValue& value) {
    if (const auto* choices = option_kind<ConfigOptionEnum>(option)) {
        const auto* position = std::get_if<std::uint32_t>(&value);
        if (position == nullptr) {
            return std::nullopt;
        }
        // The file keeps the choice's text, not its position: 1 among "Low", "High" is written as
        // "High". The stored choice therefore survives a reordering of the list in a later mod
        // version.
        for (const ConfigOptionEnumEntry& entry : choices->options) {
            if (entry.value == *position) {
                return entry.key;
            }
        }
        return std::nullopt;
    }
    if (const auto* number = option_kind<ConfigOptionNumber>(option)) {
        const auto* stored = std::get_if<double>(&value);
        if (stored == nullptr) {
            return std::nullopt;
        }
        // Precision 0 means whole numbers, written as a JSON integer: 5 rather than 5.0. Loading
        // accepts any JSON number and turns it back into a double.
        if (number->precision == 0) {
            return mods::saturate_to_int32(*stored);
        }
        return *stored;
    }
    if (option_kind<ConfigOptionString>(option) != nullptr) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            return *text;
        }
        return std::nullopt;
    }
    if (option_kind<ConfigOptionBool>(option) != nullptr) {
        if (const auto* flag = std::get_if<bool>(&value)) {
            return *flag;
        }
    }
    return std::nullopt;
}

} // namespace

// Returns false when there is no path or the validator refuses the content; a refusal comes before
// any value is set. Finding no readable file still returns true, with the defaults in use. The
// backup is tried only when the main file gives no JSON, not when its content is refused.
bool Config::load(const Validator& validator) {
    const std::optional<std::filesystem::path> path = file_path();
    if (!path) {
        return false;
    }
    std::string problem;
    nlohmann::json file = mods::read_json_file(*path, max_file_size, problem);
    const std::filesystem::path backup = with_suffix(*path, ".bak");
    // Follows the file whose content ends up in `file`, so that a refusal below names the right
    // one.
    const std::filesystem::path* source = &*path;
    if (file.is_discarded()) {
        source = &backup;
        std::string backup_problem;
        file = mods::read_json_file(backup, max_file_size, backup_problem);
        const std::string instead = file.is_discarded()
                                        ? std::string("every option starts at its default")
                                        : "using its backup " + zanth::platform::escaped_path(backup);
        if (!problem.empty()) report_unreadable(*path, problem, instead);
        if (!backup_problem.empty()) report_unreadable(backup, backup_problem, instead);
    }
    if (file.is_discarded()) {
        revert_pending_values();
        // A configuration that is not a mod's gets its file written at once; for a mod's, nothing
        // is written here.
        if (!is_mod_config_) {
            save();
        }
    } else {
        if (validator) {
            if (const std::string refusal = validator(file); !refusal.empty()) {
                report_unreadable(*source, refusal, "every option starts at its default");
                return false;
            }
        }
        // A mod's values sit under "storage", next to the data that identifies the file; otherwise
        // the root object holds them directly.
        set_values_from(is_mod_config_ ? mods::find_member(file, "storage") : &file);
    }
    // Runs after all values are in place, since a condition may look at an option that comes later
    // in the schema.
    update_all_dependents();
    pending_updates_.clear();
    return true;
}

// Walks the schema rather than the file, so stored members that no option names are ignored. A
// null `source` gives every option its default.
void Config::set_values_from(const nlohmann::json* source) {
    // A JSON null, which fails each type check in `parse_option_value` and so selects the default.
    static const nlohmann::json missing;
    for (std::size_t position = 0; position < schema_.options.size(); ++position) {
        const std::string id = schema_.options[position].id;
        const nlohmann::json* stored = source != nullptr ? mods::find_member(*source, id) : nullptr;
        const ConfigValue value =
            parse_option_value(stored != nullptr ? *stored : missing, schema_.options[position]);
        values_[id] = value;
        // `save` copies the pending values over `values_`, so an outdated pending entry would
        // replace the value just loaded.
        if (requires_confirmation_) {
            pending_values_[id] = value;
        }
        notify_change(position, value, value, ConfigChangeReason::Loaded);
    }
}

// A stored value of the wrong kind falls back to the option's default without rejecting the rest
// of the file. The same goes for an Enum text that matches no choice, such as "Ultra" where only
// "Low" and "High" exist.
ConfigValue Config::parse_option_value(const nlohmann::json& stored, const ConfigOption& option) {
    if (const auto* choices = option_kind<ConfigOptionEnum>(option)) {
        if (stored.is_string()) {
            if (const ConfigOptionEnumEntry* entry =
                    find_enum_entry(*choices, stored.get_ref<const std::string&>())) {
                return entry->value;
            }
        }
        return choices->default_value;
    }
    if (const auto* number = option_kind<ConfigOptionNumber>(option)) {
        return stored.is_number() ? stored.get<double>() : number->default_value;
    }
    if (const auto* text = option_kind<ConfigOptionString>(option)) {
        return stored.is_string() ? stored.get<std::string>() : text->default_value;
    }
    if (const auto* flag = option_kind<ConfigOptionBool>(option)) {
        return stored.is_boolean() ? stored.get<bool>() : flag->default_value;
    }
    return {};
}

nlohmann::json Config::storage_to_json() const {
    // Made an object explicitly: a default-constructed JSON value is null, and a mod without
    // options would then store a "storage" that `parse_mod_config_storage` refuses.
    nlohmann::json storage = nlohmann::json::object();
    for (const ConfigOption& option : schema_.options) {
        std::optional<nlohmann::json> member = stored_value(option, get_option_value(option.id));
        if (member) {
            storage[option.id] = std::move(*member);
        } else {
            // A later option with the same id replaces the earlier one's member, even by none.
            storage.erase(option.id);
        }
    }
    return storage;
}

// Has to mirror what `load` expects. Of the extra members, only "mod_id" is compared when a mod's
// file is read back.
nlohmann::json Config::to_json() const {
    if (!is_mod_config_) {
        return storage_to_json();
    }
    return nlohmann::json{
        {"mod_id", id_},
        {"mod_version", mod_version_},
        {"storage", storage_to_json()},
        {"vexil_version", get_project_version().to_string()},
    };
}

// Takes a finished document so that the background writer can build it under the manager's locks
// and write it after releasing them.
bool Config::write_file(const nlohmann::json& content) const {
    const std::optional<std::filesystem::path> path = file_path();
    if (!path) {
        return false;
    }
    return mods::replace_stored_file(*path, mods::dump_json_text(content));
}

// With confirmation required, the pending values become the current ones before the document is
// built. They stay current even when the write fails; only the return value tells.
bool Config::save() {
    if (requires_confirmation_) {
        for (std::size_t position = 0; position < schema_.options.size(); ++position) {
            const std::string id = schema_.options[position].id;
            const ConfigValue pending = get_pending_option_value(id);
            // `exchange` stores the pending value and yields the previous one, which the change
            // notification needs.
            const ConfigValue old_value = std::exchange(values_[id], pending);
            notify_change(position, pending, old_value, ConfigChangeReason::Saved);
        }
        modified_options_.clear();
    }
    return write_file(to_json());
}

// Worked out on every call, so a configuration folder set later takes effect. `sizeof(".temp") -
// 1` is 5: the suffix without its terminating zero.
std::optional<std::filesystem::path> Config::file_path() const {
    // The id comes from outside (a mod's manifest): it may only name a file inside the folder, also
    // with the ".temp" of a write after it.
    if (!zanth::platform::is_single_file_name(file_name_, sizeof(".temp") - 1)) {
        return std::nullopt;
    }
    std::filesystem::path folder = get_config_folder();
    // Before the runtime has a configuration folder there is nowhere to keep the file.
    if (folder.empty()) {
        return std::nullopt;
    }
    if (is_mod_config_) {
        folder /= "mod_config";
    }
    return folder / zanth::platform::path_from_utf8(file_name_);
}

// The validator returns the reason for a refusal, or an empty string to accept. A true result does
// not prove that a file was read, as `load` also succeeds on defaults.
bool parse_mod_config_storage(const std::string& mod_id, Config& config) {
    return config.load([mod_id](const nlohmann::json& file) -> std::string {
        if (!file.is_object()) {
            return "no JSON object";
        }
        const auto id = file.find("mod_id");
        // The order matters: the end iterator must not be dereferenced, and `get_ref` throws when
        // the member is no string.
        if (id == file.end() || !id->is_string() || id->get_ref<const std::string&>() != mod_id) {
            return "its \"mod_id\" is not \"" + zanth::platform::escaped_text(mod_id) + "\"";
        }
        const auto storage = file.find("storage");
        if (storage == file.end() || !storage->is_object()) {
            return "its \"storage\" is no object";
        }
        return {};
    });
}

} // namespace vexil::config
