// The file of a preset library: reading its JSON document with the library's messages, checking its
// shape, and writing it through a temporary file so that a failed save keeps the old file.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

namespace Lumara {

// The document of the file, parsed up to its first complete value; nullopt after printing "Unable
// to open file at <path>." (and the reason, when the file opened but holds no valid JSON) on the
// standard error stream.
std::optional<nlohmann::json> readPresetLibraryFile(const std::filesystem::path& path);

// Prints the load failure message for a document whose presets could not be read.
void reportUnreadablePresetLibrary(const std::filesystem::path& path, const char* reason);

// The preset objects of a library document, to be walked with a range for: none for a null document,
// else the "presets" of an object: an array of them, an object whose member values are they, or null
// for none. Each must be an object with a string "name". Raises std::invalid_argument naming what is
// wrong.
const nlohmann::json& presetLibraryEntries(const nlohmann::json& document);

// Writes the document pretty with an indent of 4; false after printing "Unable to save file to
// <path>." when the file cannot be written, or "Error when saving file to <path>." when it cannot
// replace the old one (which then stays).
bool writePresetLibraryFile(const std::filesystem::path& path, const nlohmann::json& document);

} // namespace Lumara
