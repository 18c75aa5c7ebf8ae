/*
 * Turns the option entries of a mod's configuration schema from JSON into typed options, and their
 * conditions into lists of the values they react to. The readers share one error style: the first
 * failure ends the reading, its code is returned and the offending key goes into `error_param`,
 * while success leaves `error_param` alone. An option is built in a local object and reaches the
 * configuration only when complete. Conditions are resolved against the options already in the
 * configuration, so every option must be added before any condition is read.
 */
#include "mods/config_schema_parser.h"

#include "mods/ascii_case.h"
#include "mods/json_text.h"
#include "mods/saturating_int.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vexil::mods {

namespace {

using config::ConfigOption;
using config::ConfigOptionType;
using config::ConfigValue;

// Matched exactly, case included: "enum" is refused, although the choice texts of an Enum are
// compared without regard to ASCII case.
constexpr std::array<std::pair<std::string_view, ConfigOptionType>, 4> option_types{{
    {"Enum", ConfigOptionType::Enum},
    {"Number", ConfigOptionType::Number},
    {"String", ConfigOptionType::String},
    {"Bool", ConfigOptionType::Bool},
}};

// Sets the key and hands the error back, so a caller can report both in one return statement.
ModOpenError fail(ModOpenError error, std::string& error_param, const char* key) {
    error_param = key;
    return error;
}

// Reads the member `key` into `out` when it passes `accepts`; a missing member leaves `out` at its
// default unless it is required.
template <typename T>
ModOpenError read_member(const nlohmann::json& option, const char* key,
                         bool (nlohmann::json::*accepts)() const, T& out, std::string& error_param,
                         bool required = false) {
    const nlohmann::json* member = find_member(option, key);
    if (member == nullptr) {
        return required ? fail(ModOpenError::MissingConfigSchemaField, error_param, key) : ModOpenError::Good;
    }
    // The check has to fit T, because `get` throws when the JSON value cannot be converted. With
    // `is_number` and a double, a JSON integer such as 5 passes and is stored as 5.0.
    if (!(member->*accepts)()) {
        return fail(ModOpenError::IncorrectConfigSchemaType, error_param, key);
    }
    out = member->get<T>();
    return ModOpenError::Good;
}

// An unknown type name gives the same error as a "type" that is no string. `type` is written only
// on a match.
ModOpenError read_type(const nlohmann::json& option, ConfigOptionType& type, std::string& error_param) {
    std::string text;
    const ModOpenError error =
        read_member(option, "type", &nlohmann::json::is_string, text, error_param, true);
    if (error != ModOpenError::Good) {
        return error;
    }
    for (const auto& [name, value] : option_types) {
        if (text == name) {
            type = value;
            return ModOpenError::Good;
        }
    }
    return fail(ModOpenError::IncorrectConfigSchemaType, error_param, "type");
}

// True for an empty array. Callers check `is_array` first, since iterating an object would test
// its member values instead.
bool all_strings(const nlohmann::json& array) {
    for (const nlohmann::json& element : array) {
        if (!element.is_string()) {
            return false;
        }
    }
    return true;
}

// The choices are read before "default", because the default is looked up among them. A missing
// "options" is accepted and adds no choices; a missing "default" keeps the one the struct starts
// with.
ModOpenError read_enum(const nlohmann::json& option, config::ConfigOptionEnum& out,
                       std::string& error_param) {
    if (const nlohmann::json* choices = find_member(option, "options")) {
        if (!choices->is_array() || !all_strings(*choices)) {
            return fail(ModOpenError::IncorrectConfigSchemaType, error_param, "options");
        }
        std::unordered_set<std::string> seen;
        for (const nlohmann::json& choice : *choices) {
            const std::string& key = choice.get_ref<const std::string&>();
            // Keys that differ only in ASCII case count as duplicates, so "Low" and "LOW" cannot
            // both be choices. `condition_values` relies on this when it looks choices up by their
            // folded text.
            if (!seen.insert(fold_ascii_upper(key)).second) {
                return fail(ModOpenError::DuplicateEnumStrings, error_param, "options");
            }
            // The size before the push is the new entry's position, so "Low", "High" become 0 and
            // 1. The text fills both string fields of the entry as written, not folded.
            out.options.push_back({static_cast<std::uint32_t>(out.options.size()), key, key});
        }
    }
    const nlohmann::json* default_key = find_member(option, "default");
    if (default_key == nullptr) {
        return ModOpenError::Good;
    }
    if (!default_key->is_string()) {
        return fail(ModOpenError::IncorrectConfigSchemaType, error_param, "default");
    }
    const config::ConfigOptionEnumEntry* entry =
        config::find_enum_entry(out, default_key->get_ref<const std::string&>());
    if (entry == nullptr) {
        return fail(ModOpenError::InvalidConfigSchemaDefault, error_param, "default");
    }
    // The default is kept as the entry's number, not its text: with the choices "Low", "High", a
    // default of "High" is stored as 1.
    out.default_value = entry->value;
    return ModOpenError::Good;
}

ModOpenError read_number(const nlohmann::json& option, config::ConfigOptionNumber& out,
                         std::string& error_param) {
    // Read as a double because JSON may give any number here; converting an out-of-range double to
    // an integer directly would be undefined. Unlike the other members, a missing "precision" does
    // not keep the struct's own default: it becomes 0.
    double precision = 0;
    for (auto [key, target] : {std::pair{"min", &out.min}, std::pair{"max", &out.max},
                               std::pair{"step", &out.step}, std::pair{"precision", &precision}}) {
        const ModOpenError error = read_member(option, key, &nlohmann::json::is_number, *target, error_param);
        if (error != ModOpenError::Good) {
            return error;
        }
    }
    out.precision = saturate_to_int32(precision);
    const ModOpenError error =
        read_member(option, "percent", &nlohmann::json::is_boolean, out.percent, error_param);
    if (error != ModOpenError::Good) {
        return error;
    }
    return read_member(option, "default", &nlohmann::json::is_number, out.default_value, error_param);
}

// The referenced values a condition matches; empty when the condition is malformed or matches none.
std::vector<ConfigValue> condition_values(const nlohmann::json& condition, const config::Config& config,
                                          std::string& referenced_id) {
    const nlohmann::json* id = find_member(condition, "id");
    const nlohmann::json* matches = find_member(condition, "matches");
    // The option must be known before `get_option` is called below. `referenced_id` is filled only
    // once this check has passed.
    if (id == nullptr || !id->is_string() || matches == nullptr ||
        !config.has_option(id->get_ref<const std::string&>())) {
        return {};
    }
    referenced_id = id->get<std::string>();
    const ConfigOption& referenced = config.get_option(referenced_id);
    std::vector<ConfigValue> values;
    // Only Bool and Enum options can be referenced: a condition on a Number or String option falls
    // through both branches and stays empty, which the caller refuses.
    if (config::option_kind<config::ConfigOptionBool>(referenced) != nullptr && matches->is_boolean()) {
        values.emplace_back(matches->get<bool>());
    }
    const auto* choices = config::option_kind<config::ConfigOptionEnum>(referenced);
    if (choices != nullptr && matches->is_array() && all_strings(*matches)) {
        std::unordered_map<std::string, std::uint32_t> by_key;
        for (const config::ConfigOptionEnumEntry& entry : choices->options) {
            by_key.emplace(fold_ascii_upper(entry.key), entry.value);
        }
        // The first text that names no choice ends the list.
        for (const nlohmann::json& text : *matches) {
            // With the choices "Low", "High", the list ["HIGH", "Mid", "low"] gives just 1, as
            // "Mid" stops the loop before "low" is read. ["Mid", "Low"] gives nothing, so that
            // condition is refused.
            const auto found = by_key.find(fold_ascii_upper(text.get_ref<const std::string&>()));
            if (found == by_key.end()) {
                break;
            }
            // The position is a `std::uint32_t`, which gives the value the Enum tag. As a double
            // it would never equal an Enum option's value, because equality includes the tag.
            values.emplace_back(found->second);
        }
    }
    return values;
}

} // namespace

// Id, name, description and type are checked in that order, and the first failure is the one
// reported. A null `config` makes this a pure check of the element.
ModOpenError parse_config_option(const nlohmann::json& element, config::Config* config,
                                 std::string& error_param) {
    ConfigOption option;
    ModOpenError error = read_member(element, "id", &nlohmann::json::is_string, option.id, error_param, true);
    if (error == ModOpenError::Good) {
        error = read_member(element, "name", &nlohmann::json::is_string, option.name, error_param, true);
    }
    if (error == ModOpenError::Good) {
        error =
            read_member(element, "description", &nlohmann::json::is_string, option.description, error_param);
    }
    if (error == ModOpenError::Good) {
        error = read_type(element, option.type, error_param);
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    // `emplace` makes `data` hold the kind that belongs to `type`, and the reader fills it in
    // place, so members missing from the JSON keep the defaults of that kind.
    switch (option.type) {
    case ConfigOptionType::Enum:
        error = read_enum(element, option.data.emplace<config::ConfigOptionEnum>(), error_param);
        break;
    case ConfigOptionType::Number:
        error = read_number(element, option.data.emplace<config::ConfigOptionNumber>(), error_param);
        break;
    case ConfigOptionType::String:
        error = read_member(element, "default", &nlohmann::json::is_string,
                            option.data.emplace<config::ConfigOptionString>().default_value, error_param);
        break;
    case ConfigOptionType::Bool:
        error = read_member(element, "default", &nlohmann::json::is_boolean,
                            option.data.emplace<config::ConfigOptionBool>().default_value, error_param);
        break;
    }
    if (error == ModOpenError::Good && config != nullptr) {
        config->add_option(std::move(option));
    }
    return error;
}

ModOpenError parse_option_dependencies(const nlohmann::json& element, config::Config& config,
                                       std::string& error_param) {
    // Checked again although the first pass read the id, because `get_ref` below throws on
    // anything but a string. Here an id of the wrong kind is reported as missing.
    const nlohmann::json* own_id = find_member(element, "id");
    if (own_id == nullptr || !own_id->is_string()) {
        return fail(ModOpenError::MissingConfigSchemaField, error_param, "id");
    }
    // Each row ties a key to its error and to the method that records it. "disabled_from" comes
    // first, so it is the one reported when both are wrong, and it stays recorded when only
    // "hidden_from" fails.
    const struct {
        const char* key;
        ModOpenError error;
        void (config::Config::*record)(const std::string&, const std::string&, std::vector<ConfigValue>);
    } conditions[] = {
        {"disabled_from", ModOpenError::InvalidDisableOptionDependency,
         &config::Config::add_disable_dependency},
        {"hidden_from", ModOpenError::InvalidHiddenOptionDependency, &config::Config::add_hidden_dependency},
    };
    for (const auto& condition : conditions) {
        const nlohmann::json* member = find_member(element, condition.key);
        if (member == nullptr) {
            continue;
        }
        std::string referenced_id;
        std::vector<ConfigValue> values = condition_values(*member, config, referenced_id);
        if (values.empty()) {
            return fail(condition.error, error_param, condition.key);
        }
        (config.*condition.record)(own_id->get_ref<const std::string&>(), referenced_id, std::move(values));
    }
    return ModOpenError::Good;
}

} // namespace vexil::mods
