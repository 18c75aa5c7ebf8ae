/*
 * Keeps an option's value and the states derived from it in step. Callers name options by id;
 * position_of turns the id into the position that keys the tables of states, texts and callbacks,
 * and positions stay good because options are only appended. A set writes the pending or the saved
 * map, runs the option's callback, then re-evaluates the conditions of the options that depend on
 * it. What a display must redraw gathers in pending_updates_ until take_pending_updates empties
 * it. Callbacks run inside these calls and may change the object meanwhile.
 */
#include "mods/config.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vexil::config {

namespace {

// Puts the position in or takes it out of the set; true when that changed the set.
bool set_membership(std::set<std::size_t>& set, std::size_t position, bool member) {
    // Inserting a position already there gives false and erasing an absent one gives 0, so
    // repeating a state reports no change.
    return member ? set.insert(position).second : set.erase(position) != 0;
}

// Whether the condition of `option` on `referenced` holds for the referenced option's value.
bool condition_holds(const ConfigOptionDependencies& dependencies, std::size_t option, std::size_t referenced,
                     const ConfigValue& value) {
    const auto found = dependencies.by_pair.find({option, referenced});
    // A pair without a recorded condition does not hold. Values match only with the same tag: a
    // uint32 1 in the list does not match a double 1.0.
    return found != dependencies.by_pair.end() &&
           std::find(found->second.begin(), found->second.end(), value) != found->second.end();
}

} // namespace

// The initialisers in the class supply the name and the immediate mode; the id and the file name
// stay empty until set_id.
Config::Config() = default;

Config::Config(std::string name, std::string id, bool requires_confirmation)
    : name_(std::move(name)), requires_confirmation_(requires_confirmation), is_mod_config_(false) {
    // Goes through set_id so that id_ and file_name_ cannot drift apart: "graphics" gives
    // "graphics.json".
    set_id(id);
}

void Config::set_id(const std::string& id) {
    id_ = id;
    file_name_ = id + ".json";
}

void Config::set_mod_version(const std::string& version) {
    mod_version_ = version;
}

void Config::add_option(ConfigOption option) {
    const std::size_t position = schema_.options.size();
    // The id and the default are taken before the option is moved into the schema, which leaves
    // its strings unspecified.
    const std::string id = option.id;
    const ConfigValue value = option_default_value(option);
    schema_.options.push_back(std::move(option));
    // For a repeated id the lookup now leads to the newer position and the value goes back to the
    // newer default, while the older record keeps its place so that no position shifts.
    schema_.options_by_id[id] = position;
    values_[id] = value;
    // Both maps start equal, so a new option does not count as modified.
    if (requires_confirmation_) {
        pending_values_[id] = value;
    }
}

void Config::add_enum_option(std::string id, std::string name, std::string description,
                             std::vector<ConfigOptionEnumEntry> entries, std::uint32_t default_position,
                             bool hidden) {
    // The braces fill ConfigOption in the order of its members. The type and the data must name
    // the same kind, or option_kind returns null and the option has no default.
    add_option({std::move(id), std::move(name), std::move(description), hidden, ConfigOptionType::Enum,
                ConfigOptionEnum{std::move(entries), default_position}});
}

void Config::add_number_option(std::string id, std::string name, std::string description, double min,
                               double max, double step, std::int32_t precision, bool percent,
                               double default_value, bool hidden) {
    add_option({std::move(id), std::move(name), std::move(description), hidden, ConfigOptionType::Number,
                ConfigOptionNumber{min, max, step, precision, percent, default_value}});
}

void Config::add_percent_option(std::string id, std::string name, std::string description,
                                double default_value, bool hidden) {
    // Precision 0 makes these whole numbers: a default of 50 means 50 percent, not 0.5.
    add_number_option(std::move(id), std::move(name), std::move(description), 0, 100, 1, 0, true,
                      default_value, hidden);
}

void Config::add_string_option(std::string id, std::string name, std::string description,
                               std::string default_value, bool hidden) {
    add_option({std::move(id), std::move(name), std::move(description), hidden, ConfigOptionType::String,
                ConfigOptionString{std::move(default_value)}});
}

void Config::add_bool_option(std::string id, std::string name, std::string description, bool default_value,
                             bool hidden) {
    add_option({std::move(id), std::move(name), std::move(description), hidden, ConfigOptionType::Bool,
                ConfigOptionBool{default_value}});
}

const ConfigOption& Config::get_option(std::size_t position) const {
    if (position >= schema_.options.size()) {
        throw std::out_of_range("Option index out of range: " + std::to_string(position));
    }
    return schema_.options[position];
}

const ConfigOption& Config::get_option(const std::string& id) const {
    const std::optional<std::size_t> position = position_of(id);
    if (!position) {
        throw std::out_of_range("Option ID not found: " + id);
    }
    return schema_.options[*position];
}

bool Config::has_option(const std::string& id) const {
    return schema_.options_by_id.contains(id);
}

void Config::add_disable_dependency(const std::string& option_id, const std::string& referenced_id,
                                    std::vector<ConfigValue> values) {
    add_dependency(schema_.disable_dependencies, option_id, referenced_id, std::move(values));
}

void Config::add_hidden_dependency(const std::string& option_id, const std::string& referenced_id,
                                   std::vector<ConfigValue> values) {
    add_dependency(schema_.hidden_dependencies, option_id, referenced_id, std::move(values));
}

ConfigValue Config::get_option_value(const std::string& id) const {
    return value_in(values_, id);
}

ConfigValue Config::get_pending_option_value(const std::string& id) const {
    return value_in(pending_values_, id);
}

ConfigValue Config::get_option_default_value(const std::string& id) const {
    const std::optional<std::size_t> position = position_of(id);
    // An unknown id gives an empty value instead of throwing as get_option does.
    return position ? option_default_value(schema_.options[*position]) : ConfigValue{};
}

void Config::set_option_value(const std::string& id, ConfigValue value) {
    // With confirmation only the pending map changes here; the saved value waits for
    // confirm_option_value.
    Values& target = requires_confirmation_ ? pending_values_ : values_;
    const auto entry = target.find(id);
    const std::optional<std::size_t> position = position_of(id);
    if (entry == target.end() || !position) {
        return;
    }
    // The new value is copied in, not moved, because the callback below still needs it beside the
    // old one.
    const ConfigValue old_value = std::exchange(entry->second, value);
    if (requires_confirmation_) {
        // Comes before the callback, so that a callback asking is_option_modified gets the answer
        // for the new value.
        update_modified(*position);
        notify_change(*position, value, old_value, ConfigChangeReason::Pending);
    } else {
        notify_change(*position, value, old_value, ConfigChangeReason::Saved);
    }
    // Runs even when the value stayed the same, which also applies conditions added since the last
    // set.
    update_dependents(*position);
}

void Config::update_option_value(const std::string& id, ConfigValue value) {
    const std::optional<std::size_t> position = position_of(id);
    if (!position) {
        return;
    }
    set_option_value(id, std::move(value));
    // Recorded last and even for an equal value. If option 1 becomes hidden because option 0 is
    // updated, and nothing was waiting, the list reads option 1 with Hidden, then option 0 with
    // Value.
    record_update(*position, ConfigUpdateKind::Value);
}

void Config::confirm_option_value(const std::string& id) {
    const std::optional<std::size_t> position = position_of(id);
    if (!position) {
        return;
    }
    const ConfigValue pending = get_pending_option_value(id);
    const ConfigValue old_value = std::exchange(values_[id], pending);
    // The callback runs only if confirming really changed the saved value. Dependants are not
    // visited, since with confirmation they already followed the pending value.
    notify_change(*position, pending, old_value, ConfigChangeReason::Saved);
    modified_options_.erase(*position);
}

void Config::revert_pending_values() {
    if (!requires_confirmation_) {
        return;
    }
    modified_options_.clear();
    // The size is read again on each pass, so options added by a callback are visited too.
    for (std::size_t position = 0; position < schema_.options.size(); ++position) {
        // Copied: a change callback may add options.
        const std::string id = schema_.options[position].id;
        const ConfigValue saved = get_option_value(id);
        const ConfigValue old_value = std::exchange(pending_values_[id], saved);
        notify_change(position, saved, old_value, ConfigChangeReason::Pending);
    }
    // Every option gets a Value update, changed or not, once all pending values are back.
    for (std::size_t position = 0; position < schema_.options.size(); ++position) {
        record_update(position, ConfigUpdateKind::Value);
    }
    // Has to follow the loops above: the conditions read pending values, and a half-reverted set
    // could give states that match neither the old values nor the new.
    update_all_dependents();
}

bool Config::is_option_modified(std::size_t position) const {
    return modified_options_.contains(position);
}

void Config::set_option_disabled(const std::string& id, bool disabled) {
    if (const std::optional<std::size_t> position = position_of(id)) {
        // Writes the same set as the conditions do, so a later change of a referenced option can
        // overwrite a state set by hand.
        set_option_disabled_at(*position, disabled);
    }
}

bool Config::is_option_disabled(std::size_t position) const {
    return disabled_options_.contains(position);
}

void Config::set_option_hidden(const std::string& id, bool hidden) {
    if (const std::optional<std::size_t> position = position_of(id)) {
        set_option_hidden_at(*position, hidden);
    }
}

bool Config::is_option_hidden(std::size_t position) const {
    // Two sources are joined: the fixed flag in the schema and the changeable set. The bounds
    // check lets a position past the end skip the schema instead of reading outside it.
    return (position < schema_.options.size() && schema_.options[position].hidden) ||
           hidden_options_.contains(position);
}

void Config::set_option_extra_text(const std::string& id, std::string text) {
    if (const std::optional<std::size_t> position = position_of(id)) {
        extra_texts_[*position] = std::move(text);
        record_update(*position, ConfigUpdateKind::ExtraText);
    }
}

std::string Config::get_option_extra_text(std::size_t position) const {
    const auto found = extra_texts_.find(position);
    return found == extra_texts_.end() ? std::string{} : found->second;
}

void Config::set_option_description(const std::string& id, std::string description) {
    if (const std::optional<std::size_t> position = position_of(id)) {
        schema_.options[*position].description = std::move(description);
        record_update(*position, ConfigUpdateKind::Description);
    }
}

void Config::set_enum_choice_disabled(const std::string& id, std::uint32_t entry_value, bool disabled) {
    const std::optional<std::size_t> position = position_of(id);
    if (!position) {
        return;
    }
    // Creates an empty set on first use, which is_enum_choice_disabled treats like a missing one.
    std::set<std::uint32_t>& choices = disabled_enum_choices_[*position];
    if (disabled) {
        choices.insert(entry_value);
    } else {
        choices.erase(entry_value);
    }
    // Recorded even if the choice already had this state, unlike the disabled and hidden states of
    // whole options.
    record_update(*position, ConfigUpdateKind::EnumChoices);
}

bool Config::is_enum_choice_disabled(std::size_t position, std::uint32_t entry_value) const {
    const auto found = disabled_enum_choices_.find(position);
    return found != disabled_enum_choices_.end() && found->second.contains(entry_value);
}

void Config::set_option_change_callback(const std::string& id, ChangeCallback callback) {
    if (const std::optional<std::size_t> position = position_of(id)) {
        change_callbacks_[*position] = std::move(callback);
    }
}

std::vector<ConfigUpdate> Config::take_pending_updates() {
    // Leaves an empty list behind, so each update is handed out once.
    return std::exchange(pending_updates_, {});
}

std::optional<std::size_t> Config::position_of(const std::string& id) const {
    const auto found = schema_.options_by_id.find(id);
    if (found == schema_.options_by_id.end()) {
        return std::nullopt;
    }
    return found->second;
}

ConfigValue Config::value_in(const Values& values, const std::string& id) const {
    const auto found = values.find(id);
    // A known option without an entry falls back to its default, an unknown id to an empty value.
    return found != values.end() ? found->second : get_option_default_value(id);
}

void Config::update_modified(std::size_t position) {
    const std::string& id = schema_.options[position].id;
    // Compares instead of just marking: with 3 saved, setting 5 marks the option and setting 3
    // again unmarks it.
    if (get_pending_option_value(id) != get_option_value(id)) {
        modified_options_.insert(position);
    } else {
        modified_options_.erase(position);
    }
}

void Config::notify_change(std::size_t position, const ConfigValue& new_value, const ConfigValue& old_value,
                           ConfigChangeReason reason) {
    const auto found = change_callbacks_.find(position);
    // An equal value is passed on only while loading, so setting 5 over 5 calls nothing.
    if (found == change_callbacks_.end() ||
        (reason != ConfigChangeReason::Loaded && new_value == old_value)) {
        return;
    }
    // A copy: the callback may replace itself.
    const ChangeCallback callback = found->second;
    callback(new_value, old_value, reason);
}

void Config::update_dependents(std::size_t position) {
    const std::string& id = schema_.options[position].id;
    // Reads the value afresh, so a callback that set the option again is taken into account. With
    // confirmation the pending value decides, and dependants react before it is saved.
    const ConfigValue value = requires_confirmation_ ? get_pending_option_value(id) : get_option_value(id);
    const auto visit = [&](const ConfigOptionDependencies& dependencies, auto set_state) {
        // by_referenced leads from the changed option to its dependants; by_pair then gives the
        // values for each of them.
        const auto found = dependencies.by_referenced.find(position);
        if (found == dependencies.by_referenced.end()) {
            return;
        }
        for (const std::size_t dependent : found->second) {
            (this->*set_state)(dependent, condition_holds(dependencies, dependent, position, value));
        }
    };
    visit(schema_.disable_dependencies, &Config::set_option_disabled_at);
    visit(schema_.hidden_dependencies, &Config::set_option_hidden_at);
}

void Config::update_all_dependents() {
    for (std::size_t position = 0; position < schema_.options.size(); ++position) {
        update_dependents(position);
    }
}

void Config::set_option_disabled_at(std::size_t position, bool disabled) {
    if (set_membership(disabled_options_, position, disabled)) {
        record_update(position, ConfigUpdateKind::Disabled);
    }
}

void Config::set_option_hidden_at(std::size_t position, bool hidden) {
    // Stops when the visible state would not change, so no needless Hidden update is recorded and
    // the result of set_membership below can be ignored.
    if (schema_.options[position].hidden || is_option_hidden(position) == hidden) {
        return;
    }
    set_membership(hidden_options_, position, hidden);
    record_update(position, ConfigUpdateKind::Hidden);
}

void Config::add_dependency(ConfigOptionDependencies& dependencies, const std::string& option_id,
                            const std::string& referenced_id, std::vector<ConfigValue> values) {
    const std::optional<std::size_t> option = position_of(option_id);
    const std::optional<std::size_t> referenced = position_of(referenced_id);
    if (option && referenced) {
        // Both indexes must be filled together, since update_dependents finds the option through
        // the first and its values through the second. Nothing is evaluated yet: the state follows
        // with the next update_dependents. If either id is unknown, nothing is stored.
        dependencies.by_referenced[*referenced].insert(*option);
        dependencies.by_pair[{*option, *referenced}] = std::move(values);
    }
}

void Config::record_update(std::size_t position, ConfigUpdateKind kind) {
    // One entry per option, at the place of its first update: Hidden on 3, Value on 1, Disabled on
    // 3 gives 3 with Hidden and Disabled, then 1 with Value.
    const auto entry = std::find_if(pending_updates_.begin(), pending_updates_.end(),
                                    [&](const ConfigUpdate& update) { return update.option == position; });
    if (entry != pending_updates_.end()) {
        entry->kinds.push_back(kind);
    } else {
        pending_updates_.push_back({position, {kind}});
    }
}

} // namespace vexil::config
