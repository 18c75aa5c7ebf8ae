/*
 * Turns the bytes of a mod's JSON manifest into a ModManifest and, when a Config is passed, into
 * its options and their conditions. parse_mod_manifest makes sure the document is a JSON object,
 * then runs a fixed list of steps, one for each member it reads, which share the parsed document,
 * the manifest and error_param by reference. A step returns Good to go on; another code ends the
 * parse and reaches the caller unchanged. Game ids, dependencies and native libraries are
 * appended, not replaced, so the manifest has to start out empty.
 */
#include "mods/mod_manifest.h"

#include "mods/config_schema_parser.h"
#include "mods/json_text.h"
#include "mods/manifest_fields.h"
#include "platform/file_name.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <utility>

namespace vexil::mods {

namespace {

// The longest ending put after an id: the option file's ".json" and the ".temp" it is written through.
constexpr std::size_t longest_id_ending = sizeof(".json.temp") - 1;

// Appends one dependency list to the manifest, marking its entries with `optional`. It runs once
// for the required key and once for the optional one, and both runs share the same vector and
// index. The first text that does not parse ends it and becomes the error detail.
ModOpenError read_dependencies(const nlohmann::json& object, const std::string& key, bool optional,
                               ModManifest& manifest, std::string& error_param) {
    std::vector<std::string> texts;
    const ModOpenError error = get_string_array_field(object, key, texts, error_param, false);
    if (error != ModOpenError::Good) {
        return error;
    }
    for (const std::string& text : texts) {
        Dependency dependency;
        if (!parse_dependency(text, dependency)) {
            return open_failure(ModOpenError::InvalidDependencyString, error_param, text);
        }
        dependency.optional = optional;
        // The size is taken before the push, so it equals the position the entry is about to get,
        // and the id is used before the dependency is moved from. emplace leaves an existing key
        // alone: if an id is listed at position 0 and again at position 3, both entries are kept
        // but the index still says 0.
        manifest.dependency_index.emplace(dependency.mod_id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return ModOpenError::Good;
}

ModOpenError read_native_libraries(const nlohmann::json& object, ModManifest& manifest,
                                   std::string& error_param) {
    const nlohmann::json* libraries = find_member(object, "native_libraries");
    if (libraries == nullptr) {
        return ModOpenError::Good;
    }
    if (!libraries->is_object()) {
        return open_failure(ModOpenError::IncorrectManifestFieldType, error_param, "native_libraries");
    }
    // Object members come in byte order of their keys.
    for (const auto& member : libraries->items()) {
        NativeLibrary library{member.key(), {}};
        // The member is looked up again by its name so that the shared reader can check its export
        // list. The reader's own code and detail are replaced below: whichever library is wrong,
        // the caller gets a type error for "native_libraries".
        if (get_string_array_field(*libraries, library.name, library.exports, error_param, true) !=
            ModOpenError::Good) {
            return open_failure(ModOpenError::IncorrectManifestFieldType, error_param, "native_libraries");
        }
        manifest.native_libraries.push_back(std::move(library));
    }
    return ModOpenError::Good;
}

// With a null config the options still go through parse_config_option, and an error from it still
// fails the manifest, but the conditions are not looked at, as there are no stored options to
// resolve them against.
ModOpenError read_config_schema(const nlohmann::json& object, config::Config* config,
                                std::string& error_param) {
    const nlohmann::json* schema = find_member(object, "config_schema");
    if (schema == nullptr) {
        return ModOpenError::Good;
    }
    if (!schema->is_object()) {
        return open_failure(ModOpenError::IncorrectManifestFieldType, error_param, "config_schema");
    }
    const nlohmann::json* options = find_member(*schema, "options");
    // Leaving out the whole schema is fine, but a schema that is there must have its options, even
    // if the array is empty.
    if (options == nullptr) {
        return open_failure(ModOpenError::MissingConfigSchemaField, error_param, "options");
    }
    if (!options->is_array()) {
        return open_failure(ModOpenError::IncorrectManifestFieldType, error_param, "options");
    }
    for (const nlohmann::json& option : *options) {
        const ModOpenError error = parse_config_option(option, config, error_param);
        if (error != ModOpenError::Good) {
            return error;
        }
    }
    if (config == nullptr) {
        return ModOpenError::Good;
    }
    // Conditions may refer to options later in the list, so they are read once every option is known.
    for (const nlohmann::json& option : *options) {
        const ModOpenError error = parse_option_dependencies(option, *config, error_param);
        if (error != ModOpenError::Good) {
            return error;
        }
    }
    return ModOpenError::Good;
}

} // namespace

// The ending passed along is 10 characters: sizeof gives 11 with the terminating zero, less one.
// The check thus covers the longest file name built from the id, not just the id itself.
bool is_usable_mod_id(std::string_view id) {
    return zanth::platform::is_single_file_name(id, longest_id_ending);
}

ModOpenError parse_mod_manifest(ModManifest& manifest, std::span<const std::uint8_t> manifest_data,
                                std::string& error_param, config::Config* config) {
    const nlohmann::json object = parse_json_document(manifest_data);
    if (object.is_discarded()) {
        return ModOpenError::FailedToParseManifest;
    }
    if (!object.is_object()) {
        return ModOpenError::InvalidManifestSchema;
    }
    // In this order; the first failure wins and later members are not looked at.
    const std::function<ModOpenError()> steps[] = {
        [&] {
            // The manifest keeps a list of games while the document names one, so the text goes
            // through a local and is added only once it has been read; a failure leaves no empty
            // entry.
            std::string game_id;
            const ModOpenError error = get_string_field(object, "game_id", game_id, error_param, true);
            if (error == ModOpenError::Good) {
                manifest.game_ids.push_back(std::move(game_id));
            }
            return error;
        },
        [&] {
            const ModOpenError error = get_string_field(object, "id", manifest.mod_id, error_param, true);
            // The id names the mod's option file and save folder: one that cannot name a file inside
            // their folder is refused, whatever else it holds, with a detail that says so.
            if (error == ModOpenError::Good && !is_usable_mod_id(manifest.mod_id)) {
                return open_failure(ModOpenError::InvalidManifestSchema, error_param,
                                    "id \"" + manifest.mod_id + "\" cannot name one file");
            }
            return error;
        },
        [&] { return get_string_field(object, "display_name", manifest.display_name, error_param, true); },
        [&] { return get_string_field(object, "description", manifest.description, error_param, false); },
        [&] {
            return get_string_field(object, "short_description", manifest.short_description, error_param,
                                    false);
        },
        [&] {
            return get_version_field(object, "version", manifest.version, error_param,
                                     ModOpenError::InvalidVersionString);
        },
        [&] { return get_string_array_field(object, "authors", manifest.authors, error_param, true); },
        [&] {
            return get_version_field(object, "minimum_vexil_version", manifest.minimum_vexil_version,
                                     error_param, ModOpenError::InvalidMinimumVersionString);
        },
        [&] {
            return get_bool_field(object, "enabled_by_default", manifest.enabled_by_default, error_param,
                                  true);
        },
        [&] {
            return get_bool_field(object, "custom_gamemode", manifest.custom_gamemode, error_param, false);
        },
        [&] { return read_dependencies(object, "dependencies", false, manifest, error_param); },
        [&] { return read_dependencies(object, "optional_dependencies", true, manifest, error_param); },
        [&] { return read_native_libraries(object, manifest, error_param); },
        [&] { return read_config_schema(object, config, error_param); },
    };
    // Running front to back also puts the required dependencies ahead of the optional ones, so
    // reordering the steps changes the manifest and not only which error is reported.
    for (const std::function<ModOpenError()>& step : steps) {
        const ModOpenError error = step();
        if (error != ModOpenError::Good) {
            return error;
        }
    }
    return ModOpenError::Good;
}

} // namespace vexil::mods
