/*
 * Turns members of a parsed JSON object into typed values. The readers of strings, arrays and
 * booleans find the member, test its JSON type before converting it, and report a mismatch through
 * one helper that pairs the code with the text at fault. The version reader is built on the string
 * reader. On success error_param is left as it was, so it means something only beside a code other
 * than Good.
 */
#include "mods/manifest_fields.h"

#include "mods/json_text.h"

#include <nlohmann/json.hpp>

namespace vexil::mods {

namespace {

ModOpenError fail(ModOpenError error, std::string& error_param, const std::string& param) {
    error_param = param;
    return error;
}

} // namespace

ModOpenError get_string_field(const nlohmann::json& object, const std::string& key, std::string& out,
                              std::string& error_param, bool required) {
    const nlohmann::json* member = find_member(object, key);
    if (member == nullptr) {
        if (required) {
            return fail(ModOpenError::MissingManifestField, error_param, key);
        }
        // Clears what the caller's string held before; a missing key and an empty string then look
        // the same.
        out.clear();
        return ModOpenError::Good;
    }
    if (!member->is_string()) {
        // Here out keeps its old value, unlike in the array reader.
        return fail(ModOpenError::IncorrectManifestFieldType, error_param, key);
    }
    out = member->get<std::string>();
    return ModOpenError::Good;
}

ModOpenError get_string_array_field(const nlohmann::json& object, const std::string& key,
                                    std::vector<std::string>& out, std::string& error_param, bool required) {
    out.clear();
    const nlohmann::json* member = find_member(object, key);
    if (member == nullptr) {
        return required ? fail(ModOpenError::MissingManifestField, error_param, key) : ModOpenError::Good;
    }
    if (!member->is_array()) {
        return fail(ModOpenError::IncorrectManifestFieldType, error_param, key);
    }
    for (const nlohmann::json& element : *member) {
        if (!element.is_string()) {
            // Drops the strings gathered so far: ["a", 3] yields an empty list, not "a".
            out.clear();
            return fail(ModOpenError::IncorrectManifestFieldType, error_param, key);
        }
        out.push_back(element.get<std::string>());
    }
    return ModOpenError::Good;
}

ModOpenError get_bool_field(const nlohmann::json& object, const std::string& key, bool& out,
                            std::string& error_param, bool default_value) {
    const nlohmann::json* member = find_member(object, key);
    if (member == nullptr) {
        // Only a missing key takes the default; a number such as 1 fails below.
        out = default_value;
        return ModOpenError::Good;
    }
    if (!member->is_boolean()) {
        return fail(ModOpenError::IncorrectManifestFieldType, error_param, key);
    }
    out = member->get<bool>();
    return ModOpenError::Good;
}

ModOpenError get_version_field(const nlohmann::json& object, const std::string& key, Version& out,
                               std::string& error_param, ModOpenError invalid_version) {
    std::string text;
    const ModOpenError error = get_string_field(object, key, text, error_param, true);
    if (error != ModOpenError::Good) {
        return error;
    }
    if (!Version::from_string(text, out)) {
        // A missing or non-string member has already returned with its own code.
        return fail(invalid_version, error_param, text);
    }
    return ModOpenError::Good;
}

} // namespace vexil::mods
