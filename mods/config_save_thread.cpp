// The background writer: it collects save requests until a full settle time passes without another,
// merges them, and writes each mod's option file, then "mods.json". Only copying happens under the
// manager's locks; the files are written with none of them held.
#include "mods/mod_manager.h"
#include "mods/mods_json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vexil::mods {

bool ModManager::take_request(const ModConfigQueueItem& item) {
    if (std::holds_alternative<ModConfigQueueEnd>(item)) return false;
    std::lock_guard lock(save_batch_mutex_);
    if (const auto* save_mod = std::get_if<ModConfigQueueSaveMod>(&item)) {
        pending_mod_saves_.insert(save_mod->mod_id);
    } else {
        pending_mods_json_save_ = true;
    }
    return true;
}

void ModManager::config_save_thread() {
    ModConfigQueueItem item;
    while (true) {
        config_save_queue_.wait_dequeue(item);
        if (!take_request(item)) return;
        // A burst settles only once a whole settle time passes without a request; an End drops it.
        while (config_save_queue_.wait_dequeue_timed(item, save_settle_time_)) {
            if (!take_request(item)) return;
        }
        write_pending_batch();
    }
}

void ModManager::flush_config_saves() {
    ModConfigQueueItem item;
    while (config_save_queue_.try_dequeue(item)) {
        if (!take_request(item)) {
            // The End belongs to the writer thread; it goes back once the batch is written.
            write_pending_batch();
            config_save_queue_.enqueue(ModConfigQueueEnd{});
            return;
        }
    }
    write_pending_batch();
}

void ModManager::write_pending_batch() {
    // One batch is written at a time, so a flush and the thread never interleave their files.
    std::lock_guard write_lock(save_write_mutex_);
    std::unordered_set<std::string> mod_ids;
    bool save_mods_json = false;
    {
        std::lock_guard lock(save_batch_mutex_);
        mod_ids.swap(pending_mod_saves_);
        save_mods_json = std::exchange(pending_mods_json_save_, false);
    }
    std::vector<std::pair<config::Config, nlohmann::json>> documents;
    std::string latest_game_mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    {
        std::lock_guard lock(mod_state_mutex_);
        for (const std::string& mod_id : mod_ids) {
            const auto found = opened_mod_ids_.find(mod_id);
            if (found == opened_mod_ids_.end()) continue;
            std::lock_guard config_lock(config_mutex_);
            const config::Config& config = opened_mods_[found->second].config;
            documents.emplace_back(config, config.to_json());
        }
        if (save_mods_json) {
            latest_game_mode = latest_game_mode_;
            enabled = enabled_mods_;
            order.reserve(mod_order_.size());
            for (std::size_t index : mod_order_) order.push_back(opened_mods_[index].manifest.mod_id);
        }
    }
    for (const auto& [config, document] : documents) config.write_file(document);
    if (save_mods_json) write_mods_json(mods_json_path_, latest_game_mode, enabled, order);
}

} // namespace vexil::mods
