// The enabled sets and the load order: applying "mods.json" after a scan, enabling and disabling with
// the mods they require, and moving a mod within the order.
#include "mods/mod_manager.h"
#include "mods/mods_json.h"
#include "platform/utf8.h"
#include "runtime/backup_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vexil::mods {

namespace {

// One line per copy of the list that is there but holds none, with what the scan does instead and what
// the player can do: nothing in the program changes the list, so the copy is kept, and no list is
// written over it, until the player fixes or removes it. The problem is the reader's own words, never
// the file's bytes: escaped again, the backslashes the JSON parser writes ("\u0000") would be doubled.
void report_unreadable(const ModsJsonRead& read) {
    for (const auto& [path, problem] : read.unreadable) {
        const std::string instead =
            read.from_backup ? "using its backup " + zanth::platform::escaped_path(with_suffix(path, ".bak"))
                             : std::string("starting every mod as its default says");
        std::fprintf(stderr,
                     "[zanth] mods: %s cannot be read (%s); %s and saving no mod list until the file is "
                     "fixed or removed\n",
                     zanth::platform::escaped_path(path).c_str(), problem.c_str(), instead.c_str());
    }
    std::fflush(stderr);
}

} // namespace

std::vector<std::string> ModManager::load_mods_config() {
    std::filesystem::path path;
    std::string latest_game_mode;
    {
        std::lock_guard lock(mod_state_mutex_);
        path = mods_json_path_;
        latest_game_mode = latest_game_mode_;
    }
    // The file is read with no lock held; the result is applied in one step.
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    const ModsJsonRead read = read_mods_json(path, latest_game_mode, enabled, order);
    report_unreadable(read);
    std::lock_guard lock(mod_state_mutex_);
    keep_mods_json_ = !read.unreadable.empty();
    if (read.read) latest_game_mode_ = std::move(latest_game_mode);
    const std::size_t count = opened_mods_.size();
    // Unlisted mods keep their opening index as key and so come first; a listed one takes the key of
    // its last place in the file.
    std::vector<std::size_t> keys(count);
    std::vector<bool> listed(count, false);
    for (std::size_t index = 0; index < count; ++index) keys[index] = index;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const auto found = opened_mod_ids_.find(order[position]);
        if (found == opened_mod_ids_.end()) continue;
        keys[found->second] = count + position;
        listed[found->second] = true;
    }
    unopened_enabled_.clear();
    unopened_order_.clear();
    for (const std::string& id : enabled) {
        if (!opened_mod_ids_.contains(id)) unopened_enabled_.insert(id);
    }
    std::string anchor;
    for (const std::string& id : order) {
        if (opened_mod_ids_.contains(id)) {
            anchor = id;
        } else {
            unopened_order_.emplace_back(anchor, id);
        }
    }
    mod_order_.resize(count);
    for (std::size_t index = 0; index < count; ++index) mod_order_[index] = index;
    std::sort(mod_order_.begin(), mod_order_.end(),
              [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    fill_order_lookup();
    for (std::size_t index = 0; index < count; ++index) {
        const ModManifest& manifest = opened_mods_[index].manifest;
        if (enabled.contains(manifest.mod_id) || (!listed[index] && manifest.enabled_by_default)) {
            enable_mod_locked(manifest.mod_id, true);
        }
    }
    std::vector<std::string> missing(unopened_enabled_.begin(), unopened_enabled_.end());
    std::sort(missing.begin(), missing.end());
    return missing;
}

std::vector<std::string> ModManager::written_order() const {
    std::vector<std::string> order;
    order.reserve(mod_order_.size() + unopened_order_.size());
    const auto add_following = [&](const std::string& anchor) {
        for (const auto& [after, id] : unopened_order_) {
            if (after == anchor) order.push_back(id);
        }
    };
    add_following({});
    for (std::size_t index : mod_order_) {
        const std::string& id = opened_mods_[index].manifest.mod_id;
        order.push_back(id);
        add_following(id);
    }
    return order;
}

template <typename OnAdded>
void ModManager::collect_required(const std::string& mod_id, std::unordered_set<std::string>& required,
                                  OnAdded&& on_added) const {
    std::vector<std::string> stack{mod_id};
    while (!stack.empty()) {
        const std::string current = std::move(stack.back());
        stack.pop_back();
        const ModHandle* mod = find_opened(current);
        if (mod == nullptr) continue;
        for (const Dependency& dependency : mod->manifest.dependencies) {
            if (dependency.optional || required.contains(dependency.mod_id) ||
                mod_has_issue(dependency.mod_id, dependency.version)) {
                continue;
            }
            required.insert(dependency.mod_id);
            stack.push_back(dependency.mod_id);
            on_added(dependency.mod_id);
        }
    }
}

void ModManager::call_on_enabled(ModHandle& mod) {
    for (std::size_t type : mod.mod_content_types) {
        if (type < content_types_.size() && content_types_[type].on_enabled != nullptr) {
            content_types_[type].on_enabled(*this, mod);
        }
    }
}

void ModManager::call_on_disabled(ModHandle& mod) {
    for (std::size_t type : mod.mod_content_types) {
        if (type < content_types_.size() && content_types_[type].on_disabled != nullptr) {
            content_types_[type].on_disabled(*this, mod);
        }
    }
}

void ModManager::enable_mod(const std::string& mod_id, bool enabled, bool request_save) {
    std::lock_guard lock(mod_state_mutex_);
    const bool was_enabled = enabled_mods_.contains(mod_id);
    // A save is queued whenever the mod may be switched, even when nothing changes.
    if (!enable_mod_locked(mod_id, enabled) || !request_save) return;
    if (enabled_mods_.contains(mod_id) != was_enabled) keep_mods_json_ = false;
    queue_save(ModConfigQueueSave{});
}

bool ModManager::enable_mod_locked(const std::string& mod_id, bool enabled) {
    const auto found = opened_mod_ids_.find(mod_id);
    if (found == opened_mod_ids_.end()) return false;
    ModHandle& mod = opened_mods_[found->second];
    if (game_running() && (!mod.runtime_toggleable || !mod.supports_game(active_game_))) return false;
    if (mod_has_issue(mod_id, mod.manifest.version)) return false;
    const auto tell_enabled = [&](const std::string& id) {
        const auto dependency = opened_mod_ids_.find(id);
        if (game_running() && dependency != opened_mod_ids_.end())
            call_on_enabled(opened_mods_[dependency->second]);
    };
    if (enabled) {
        if (!enabled_mods_.insert(mod_id).second) return true;
        if (game_running()) call_on_enabled(mod);
        collect_required(mod_id, auto_enabled_mods_, tell_enabled);
        return true;
    }
    if (enabled_mods_.erase(mod_id) == 0) return true;
    if (game_running()) call_on_disabled(mod);
    std::unordered_set<std::string> required;
    for (const std::string& id : enabled_mods_) collect_required(id, required, [](const std::string&) {});
    if (game_running()) {
        for (const std::string& id : auto_enabled_mods_) {
            const auto dropped = opened_mod_ids_.find(id);
            if (!required.contains(id) && dropped != opened_mod_ids_.end()) {
                call_on_disabled(opened_mods_[dropped->second]);
            }
        }
    }
    auto_enabled_mods_ = std::move(required);
    return true;
}

void ModManager::set_mod_index(const std::string& game_id, const std::string& mod_id, std::int64_t position) {
    std::size_t moved = 0;
    {
        std::lock_guard lock(mod_state_mutex_);
        const auto found = opened_mod_ids_.find(mod_id);
        if (found == opened_mod_ids_.end()) return;
        moved = found->second;
        const std::uint64_t game = game_id.empty() ? no_position : game_index(game_id);
        const auto of_game = [&](std::size_t index) {
            return game_id.empty() || opened_mods_[index].supports_game(game);
        };
        const std::vector<std::size_t> before = mod_order_;
        mod_order_.erase(std::find(mod_order_.begin(), mod_order_.end(), moved));
        const std::uint64_t target = position < 0 ? 0 : static_cast<std::uint64_t>(position);
        std::uint64_t counted = 0;
        auto place = mod_order_.end();
        for (auto it = mod_order_.begin(); it != mod_order_.end(); ++it) {
            if (!of_game(*it)) continue;
            if (counted == target) {
                place = it;
                break;
            }
            ++counted;
        }
        mod_order_.insert(place, moved);
        fill_order_lookup();
        if (mod_order_ != before) keep_mods_json_ = false;
    }
    // With the state lock released, so that a callback may ask for the new order. The mod manager
    // mutex the caller holds keeps the opened mods in place.
    for (std::size_t type : opened_mods_[moved].mod_content_types) {
        if (type < content_types_.size() && content_types_[type].on_reordered != nullptr) {
            content_types_[type].on_reordered(*this);
        }
    }
    queue_save(ModConfigQueueSave{});
}

void ModManager::set_active_game(std::uint64_t game_index) {
    std::lock_guard lock(mod_state_mutex_);
    active_game_ = game_index;
}

} // namespace vexil::mods
