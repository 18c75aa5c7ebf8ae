#include "mods/mods_json.h"

#include "mods/json_text.h"
#include "runtime/backup_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace vexil::mods {

namespace {

std::optional<nlohmann::json> parse_object_prefix(std::ifstream& file) {
    if (!file) return std::nullopt;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    nlohmann::json document = parse_json_prefix(bytes);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

// The array's strings, or none when the value is no array or holds anything but strings.
std::optional<std::vector<std::string>> string_array(const nlohmann::json* value) {
    if (value == nullptr || !value->is_array()) return std::nullopt;
    std::vector<std::string> strings;
    for (const nlohmann::json& element : *value) {
        if (!element.is_string()) return std::nullopt;
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

} // namespace

bool read_mods_json(const std::filesystem::path& path, std::string& latest_game_mode,
                    std::unordered_set<std::string>& enabled_mods, std::vector<std::string>& mod_order) {
    std::ifstream file(path, std::ios::binary);
    std::optional<nlohmann::json> document = parse_object_prefix(file);
    if (!document) {
        std::ifstream backup = open_input_backup_file(path);
        document = parse_object_prefix(backup);
    }
    if (!document) return false;
    if (!document->is_object()) return true;
    if (auto enabled = string_array(find_member(*document, "enabled_mods"))) {
        enabled_mods.insert(enabled->begin(), enabled->end());
    }
    if (auto order = string_array(find_member(*document, "mod_order"))) {
        mod_order = std::move(*order);
    }
    if (const nlohmann::json* mode = find_member(*document, "latest_game_mode")) {
        latest_game_mode = mode->is_string() ? mode->get<std::string>() : std::string();
    }
    return true;
}

std::string mods_json_text(const std::string& latest_game_mode,
                           const std::unordered_set<std::string>& enabled_mods,
                           const std::vector<std::string>& mod_order) {
    std::vector<std::string> enabled(enabled_mods.begin(), enabled_mods.end());
    std::sort(enabled.begin(), enabled.end());
    nlohmann::json document = nlohmann::json::object();
    document["enabled_mods"] = enabled;
    document["latest_game_mode"] = latest_game_mode;
    document["mod_order"] = mod_order;
    return dump_json_text(document);
}

bool write_mods_json(const std::filesystem::path& path, const std::string& latest_game_mode,
                     const std::unordered_set<std::string>& enabled_mods,
                     const std::vector<std::string>& mod_order) {
    const std::string text = mods_json_text(latest_game_mode, enabled_mods, mod_order);
    std::ofstream file = open_output_file_with_backup(path);
    if (!file) return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // A copy that broke off midway never replaces the good file.
    if (!file) return false;
    return finalize_output_file_with_backup(path);
}

} // namespace vexil::mods
