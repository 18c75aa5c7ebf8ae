// A mod's configuration: the schema of its options, the value of each, which options are disabled or
// hidden by their conditions, values awaiting confirmation, change callbacks, and the file the values
// persist in ("mod_config/<id>.json" in the configuration folder). The object has no lock of its own.
#pragma once

#include "mods/config_option.h"
#include "mods/config_schema.h"
#include "mods/config_value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexil::config {

// What changed about an option, for whatever shows the options.
enum class ConfigUpdateKind : std::uint32_t {
    Disabled = 0,    // became disabled or enabled
    Hidden = 1,      // became hidden or shown
    ExtraText = 2,   // its extra text was set
    EnumChoices = 3, // the set of its disabled choices changed
    Value = 4,       // its value was replaced from outside (an update or a revert)
    Description = 5, // its description was set
};

// Why a change callback runs.
enum class ConfigChangeReason : std::uint32_t {
    Loaded = 0,  // the value was read from the file
    Pending = 1, // the value awaiting confirmation changed
    Saved = 2,   // the saved value changed
};

// The updates of one option, in the order they happened (repeats kept).
struct ConfigUpdate {
    std::size_t option = 0;
    std::vector<ConfigUpdateKind> kinds;
};

class Config {
public:
    using Values = std::unordered_map<std::string, ConfigValue>;
    using ChangeCallback = std::function<void(const ConfigValue& new_value, const ConfigValue& old_value,
                                              ConfigChangeReason reason)>;
    // Decides whether a parsed file belongs to this object at all: empty when it does, else why not.
    using Validator = std::function<std::string(const nlohmann::json& file)>;

    // A mod's configuration: named "Mod Config", changes take effect at once.
    Config();
    // Any other configuration: its file is "<id>.json" directly in the configuration folder and holds
    // the values alone; with `requires_confirmation`, changes wait in pending values until confirmed.
    Config(std::string name, std::string id, bool requires_confirmation);

    const std::string& get_name() const { return name_; }
    const std::string& get_id() const { return id_; }
    void set_id(const std::string& id);
    void set_mod_version(const std::string& version);
    const ConfigSchema& get_schema() const { return schema_; }
    const Values& get_values() const { return values_; }

    // Options are appended and never removed; each starts at its default.
    void add_option(ConfigOption option);
    void add_enum_option(std::string id, std::string name, std::string description,
                         std::vector<ConfigOptionEnumEntry> entries, std::uint32_t default_position,
                         bool hidden);
    void add_number_option(std::string id, std::string name, std::string description, double min, double max,
                           double step, std::int32_t precision, bool percent, double default_value,
                           bool hidden);
    // 0 to 100 in steps of 1, shown as a percentage.
    void add_percent_option(std::string id, std::string name, std::string description, double default_value,
                            bool hidden);
    void add_string_option(std::string id, std::string name, std::string description,
                           std::string default_value, bool hidden);
    void add_bool_option(std::string id, std::string name, std::string description, bool default_value,
                         bool hidden);
    // Throws std::out_of_range "Option index out of range: <position>".
    const ConfigOption& get_option(std::size_t position) const;
    // Throws std::out_of_range "Option ID not found: <id>".
    const ConfigOption& get_option(const std::string& id) const;
    bool has_option(const std::string& id) const;
    // The option is disabled (hidden) while the referenced option's value is one of `values`. A second
    // condition for the same pair replaces the first.
    void add_disable_dependency(const std::string& option_id, const std::string& referenced_id,
                                std::vector<ConfigValue> values);
    void add_hidden_dependency(const std::string& option_id, const std::string& referenced_id,
                               std::vector<ConfigValue> values);

    // None for an id the schema lacks.
    ConfigValue get_option_value(const std::string& id) const;
    ConfigValue get_pending_option_value(const std::string& id) const;
    ConfigValue get_option_default_value(const std::string& id) const;
    // Stores the value as it is (its tag is not checked against the option's kind) and re-evaluates the
    // conditions that look at the option. Nothing happens for an id the schema lacks.
    void set_option_value(const std::string& id, ConfigValue value);
    // A set from outside: also tells whatever shows the options.
    void update_option_value(const std::string& id, ConfigValue value);
    void confirm_option_value(const std::string& id);
    // Throws away every pending value (only with confirmation).
    void revert_pending_values();
    // Whether the option's pending value differs from its saved value.
    bool is_option_modified(std::size_t position) const;

    // Reads the file, or its ".bak" copy when the file is missing, unreadable, over 1 MiB or not JSON.
    // False when the validator refuses what was read (every value stays at its default) or when the id
    // cannot name a file; true otherwise, also when neither file could be read (defaults). A copy that
    // is there but gives no values (unreadable, not JSON, refused) is named on standard error with why,
    // one line each, and stays on disk as it is.
    bool load(const Validator& validator);
    // One stored value as a value of the option's kind; the option's default when it does not fit.
    static ConfigValue parse_option_value(const nlohmann::json& stored, const ConfigOption& option);
    nlohmann::json to_json() const;
    nlohmann::json storage_to_json() const;
    // Replaces the file through ".temp" and keeps the previous one as ".bak" (stored_file.h). False,
    // with the file and its ".bak" as they were and the failure named on standard error, when the copy
    // cannot be written whole or put in place; false without a word when the id names no file.
    bool write_file(const nlohmann::json& content) const;
    // Confirms every pending value (with confirmation), then writes the file.
    bool save();

    // The operations that take an id do nothing for an id the schema lacks.
    void set_option_disabled(const std::string& id, bool disabled);
    bool is_option_disabled(std::size_t position) const;
    // An option whose own `hidden` flag is set stays hidden.
    void set_option_hidden(const std::string& id, bool hidden);
    bool is_option_hidden(std::size_t position) const;
    void set_option_extra_text(const std::string& id, std::string text);
    std::string get_option_extra_text(std::size_t position) const;
    void set_option_description(const std::string& id, std::string description);
    void set_enum_choice_disabled(const std::string& id, std::uint32_t entry_value, bool disabled);
    bool is_enum_choice_disabled(std::size_t position, std::uint32_t entry_value) const;
    void set_option_change_callback(const std::string& id, ChangeCallback callback);
    // The updates recorded since the last call (or the last load), one entry per option in the order
    // the options were first updated.
    std::vector<ConfigUpdate> take_pending_updates();

private:
    std::optional<std::size_t> position_of(const std::string& id) const;
    ConfigValue value_in(const Values& values, const std::string& id) const;
    std::optional<std::filesystem::path> file_path() const;
    void set_values_from(const nlohmann::json* source);
    void update_modified(std::size_t position);
    void notify_change(std::size_t position, const ConfigValue& new_value, const ConfigValue& old_value,
                       ConfigChangeReason reason);
    void update_dependents(std::size_t position);
    void update_all_dependents();
    void set_option_disabled_at(std::size_t position, bool disabled);
    void set_option_hidden_at(std::size_t position, bool hidden);
    void record_update(std::size_t position, ConfigUpdateKind kind);
    void add_dependency(ConfigOptionDependencies& dependencies, const std::string& option_id,
                        const std::string& referenced_id, std::vector<ConfigValue> values);

    std::string name_ = "Mod Config";
    std::string id_;
    bool requires_confirmation_ = false;
    std::set<std::size_t> modified_options_;
    bool is_mod_config_ = true;
    std::string file_name_;
    std::string mod_version_;
    ConfigSchema schema_;
    Values values_;
    Values pending_values_;
    std::unordered_map<std::size_t, ChangeCallback> change_callbacks_;
    std::vector<ConfigUpdate> pending_updates_;
    std::set<std::size_t> disabled_options_;
    std::set<std::size_t> hidden_options_;
    std::unordered_map<std::size_t, std::string> extra_texts_;
    std::unordered_map<std::size_t, std::set<std::uint32_t>> disabled_enum_choices_;
};

// Loads the values stored for the mod: a file whose "mod_id" is not exactly `mod_id` or whose
// "storage" is no object is not this mod's, and leaves every value at its default (false).
bool parse_mod_config_storage(const std::string& mod_id, Config& config);

} // namespace vexil::config
