// A library of presets of one kind: a map from name to preset, ordered bytewise by name, with its
// JSON file {"presets": [{"name": ..., and the preset's own keys}, ...]} in name order (null for an
// empty library). The names are unique and non-empty; a preset does not store its own.
#pragma once

#include "lumara/presets/preset_library_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace Lumara {

template <class Preset> class PresetLibrary {
public:
    // Adds the file's presets to the library, replacing those of the same names. A file that
    // cannot be read, is no library or holds a malformed preset is reported on the standard error
    // stream ("Unable to open file at <path>.") and leaves the library as it was: false. Never throws
    // the JSON library's errors.
    bool load(const std::filesystem::path& path) {
        const auto document = readPresetLibraryFile(path);
        if (!document) return false;
        std::map<std::string, Preset> read = presetMap;
        try {
            readJson(*document, read);
        } catch (const std::exception& error) {
            reportUnreadablePresetLibrary(path, error.what());
            return false;
        }
        presetMap = std::move(read);
        return true;
    }

    // Writes the library through a temporary file; a failed save keeps the old file.
    bool save(const std::filesystem::path& path) const {
        nlohmann::json document;
        writeJson(document);
        return writePresetLibraryFile(path, document);
    }

    // Adds the document's presets to the map: an entry with an empty name, or one its kind's reader
    // declines, is skipped; a later entry of a name replaces an earlier one. Raises
    // std::invalid_argument for a document that is not a library and the JSON library's errors for a
    // malformed preset, with the map then partly filled.
    static void readJson(const nlohmann::json& document, std::map<std::string, Preset>& into) {
        for (const nlohmann::json& entry : presetLibraryEntries(document)) {
            const std::string& name = entry.at("name").template get_ref<const std::string&>();
            if (name.empty()) continue;
            Preset preset;
            if (preset.readJson(entry)) into[name] = preset;
        }
    }

    // Leaves `out` null when the library is empty.
    void writeJson(nlohmann::json& out) const {
        for (const auto& [name, preset] : presetMap) {
            nlohmann::json entry = nlohmann::json::object();
            entry["name"] = name;
            preset.writeJson(entry);
            out["presets"].push_back(std::move(entry));
        }
    }

    // Gives the preset `from` the name `to`; false, changing nothing, when `from` is missing or `to`
    // is empty or taken.
    bool rename(const std::string& from, const std::string& to) {
        if (to.empty() || presetMap.contains(to)) return false;
        auto node = presetMap.extract(from);
        if (node.empty()) return false;
        node.key() = to;
        presetMap.insert(std::move(node));
        return true;
    }

    std::map<std::string, Preset> presetMap;
};

} // namespace Lumara
