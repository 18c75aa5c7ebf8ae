#include "mods/mods_json.h"

#include "mods/json_file.h"
#include "mods/json_text.h"
#include "mods/stored_file.h"
#include "runtime/backup_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace vexil::mods {

namespace {

// Far beyond any list of mod ids; a larger file is no mod list.
constexpr std::size_t max_list_size = 16 << 20;

// One copy of the list: its document; or none, with why when the copy is there.
struct ListCopy {
    std::optional<nlohmann::json> document;
    std::string problem; // empty when the copy is missing
};

bool is_string_array(const nlohmann::json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(),
                                           [](const nlohmann::json& element) { return element.is_string(); });
}

ListCopy read_copy(const std::filesystem::path& path) {
    std::string problem;
    nlohmann::json document = read_json_file(path, max_list_size, problem);
    if (document.is_discarded()) return {std::nullopt, std::move(problem)};
    // Only an object holds a list; anything else would be taken for an empty one.
    if (!document.is_object()) return {std::nullopt, "no JSON object"};
    // A list key of another shape would be taken for no list, and the next write would drop the
    // player's list for one the defaults made up: such a copy holds no list either.
    for (const char* key : {"enabled_mods", "mod_order"}) {
        const nlohmann::json* value = find_member(document, key);
        if (value != nullptr && !is_string_array(*value)) {
            return {std::nullopt, "\"" + std::string(key) + "\" is not an array of strings"};
        }
    }
    return {std::move(document), {}};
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
    if (const nlohmann::json* enabled = find_member(document, "enabled_mods")) {
        for (const nlohmann::json& id : *enabled) enabled_mods.insert(id.get<std::string>());
    }
    if (const nlohmann::json* order = find_member(document, "mod_order")) {
        mod_order = order->get<std::vector<std::string>>();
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
