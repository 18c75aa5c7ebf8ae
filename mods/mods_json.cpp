#include "mods/mods_json.h"

#include "mods/json_text.h"
#include "mods/stored_file.h"
#include "platform/files.h"
#include "runtime/backup_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <system_error>

namespace vexil::mods {

namespace {

// Far beyond any list of mod ids; a larger file is no mod list.
constexpr std::size_t max_list_size = 16 << 20;

// One copy of the list: its document; or none, with why when the copy is there.
struct ListCopy {
    std::optional<nlohmann::json> document;
    std::string problem; // empty when the copy is missing
};

ListCopy read_copy(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    std::error_code error;
    switch (zanth::platform::read_regular_file_explained(path, max_list_size, bytes, error)) {
    case zanth::platform::ReadFailure::none:
        break;
    case zanth::platform::ReadFailure::missing:
        return {};
    case zanth::platform::ReadFailure::folder:
    case zanth::platform::ReadFailure::not_regular:
        return {std::nullopt, "not a regular file"};
    case zanth::platform::ReadFailure::too_large:
        return {std::nullopt, "larger than 16 MiB"};
    case zanth::platform::ReadFailure::system:
        return {std::nullopt, error.message()};
    }
    std::string parse_error;
    nlohmann::json document = parse_json_prefix(bytes, parse_error);
    if (document.is_discarded()) return {std::nullopt, parse_error};
    // Only an object holds a list; anything else would be taken for an empty one.
    if (!document.is_object()) return {std::nullopt, "no JSON object"};
    return {std::move(document), {}};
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

ModsJsonRead read_mods_json(const std::filesystem::path& path, std::string& latest_game_mode,
                            std::unordered_set<std::string>& enabled_mods,
                            std::vector<std::string>& mod_order) {
    ModsJsonRead result;
    ListCopy copy = read_copy(path);
    if (!copy.document) {
        if (!copy.problem.empty()) result.unreadable.emplace_back(path, std::move(copy.problem));
        const std::filesystem::path backup = with_suffix(path, ".bak");
        copy = read_copy(backup);
        if (!copy.problem.empty()) result.unreadable.emplace_back(backup, std::move(copy.problem));
        result.from_backup = copy.document.has_value();
    }
    if (!copy.document) return result;
    result.read = true;
    const nlohmann::json& document = *copy.document;
    if (auto enabled = string_array(find_member(document, "enabled_mods"))) {
        enabled_mods.insert(enabled->begin(), enabled->end());
    }
    if (auto order = string_array(find_member(document, "mod_order"))) {
        mod_order = std::move(*order);
    }
    if (const nlohmann::json* mode = find_member(document, "latest_game_mode")) {
        latest_game_mode = mode->is_string() ? mode->get<std::string>() : std::string();
    }
    return result;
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
    return replace_stored_file(path, mods_json_text(latest_game_mode, enabled_mods, mod_order));
}

} // namespace vexil::mods
