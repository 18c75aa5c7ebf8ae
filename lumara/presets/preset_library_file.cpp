#include "lumara/presets/preset_library_file.h"

#include "platform/files.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Lumara {

namespace {

// Larger files are refused rather than read whole into memory.
constexpr size_t maximumLibraryFileSize = 64u << 20;

// Prints "<what> <path>.": paths are printed as their bytes, which are UTF-8 here.
void report(const char* what, const std::filesystem::path& path) {
    std::fprintf(stderr, "%s %s.\n", what, path.c_str());
}

} // namespace

std::optional<nlohmann::json> readPresetLibraryFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    if (!zanth::platform::read_regular_file(path, maximumLibraryFileSize, bytes)) {
        report("Unable to open file at", path);
        return std::nullopt;
    }
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    nlohmann::json document;
    try {
        stream >> document; // reads the first complete value only
    } catch (const nlohmann::json::exception& error) {
        reportUnreadablePresetLibrary(path, error.what());
        return std::nullopt;
    }
    return document;
}

void reportUnreadablePresetLibrary(const std::filesystem::path& path, const char* reason) {
    report("Unable to open file at", path);
    std::fprintf(stderr, "%s\n", reason);
}

const nlohmann::json& presetLibraryEntries(const nlohmann::json& document) {
    static const nlohmann::json none = nlohmann::json::array();
    if (document.is_null()) return none;
    if (!document.is_object()) throw std::invalid_argument("the library is not a JSON object");
    const auto presets = document.find("presets");
    if (presets == document.end()) throw std::invalid_argument("the library has no \"presets\"");
    // Walked as the JSON library walks a value: an array's elements, an object's member values in key
    // order, nothing for null, and any other value once (which then is no preset object).
    for (const nlohmann::json& entry : *presets) {
        if (!entry.is_object()) throw std::invalid_argument("a preset is not a JSON object");
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string())
            throw std::invalid_argument("a preset has no string \"name\"");
    }
    return *presets;
}

bool writePresetLibraryFile(const std::filesystem::path& path, const nlohmann::json& document) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const auto outcome = zanth::platform::replace_file_through(path, temporary, document.dump(4));
    switch (outcome.failed) {
    case zanth::platform::ReplaceOutcome::Step::none:
        return true;
    case zanth::platform::ReplaceOutcome::Step::write:
        report("Unable to save file to", path);
        return false;
    case zanth::platform::ReplaceOutcome::Step::rename:
        report("Error when saving file to", path);
        return false;
    }
    return false;
}

} // namespace Lumara
