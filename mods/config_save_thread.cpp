// The background writer: it collects save requests until a full settle time passes without another,
// merges them, and writes each mod's option file, then "mods.json". Only copying happens under the
// manager's locks; the files are written with none of them held.
#include "mods/mod_manager.h"
#include "mods/mods_json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vexil::mods {

void ModManager::queue_save(ModConfigQueueItem item) {
    ++requests_pushed_;
    config_save_queue_.enqueue(std::move(item));
}

bool ModManager::take_request(const ModConfigQueueItem& item) {
    std::lock_guard lock(save_batch_mutex_);
    ++requests_taken_;
    request_taken_.notify_all();
    if (std::holds_alternative<ModConfigQueueEnd>(item)) return false;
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
        // A burst is written only once it settled; an End drops it.
        while (settle_.next_request(config_save_queue_, item)) {
            if (!take_request(item)) return;
        }
        write_pending_batch();
        settle_.batch_written();
    }
}

void ModManager::flush_config_saves() {
    const std::uint64_t pushed = requests_pushed_;
    ModConfigQueueItem item;
    bool end_taken = false;
    while (!end_taken && config_save_queue_.try_dequeue(item)) end_taken = !take_request(item);
    {
        // A request the writer has just taken off the queue belongs to this flush too: wait until it
        // is merged into the batch (the writer does that at once, without blocking).
        std::unique_lock lock(save_batch_mutex_);
        request_taken_.wait(lock, [&] { return requests_taken_ >= pushed; });
    }
    write_pending_batch();
    // The End belongs to the writer thread; it goes back once the batch is written.
    if (end_taken) config_save_queue_.enqueue(ModConfigQueueEnd{});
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
    std::filesystem::path mods_json_path;
    {
        std::lock_guard lock(mod_state_mutex_);
        for (const std::string& mod_id : mod_ids) {
            const auto found = opened_mod_ids_.find(mod_id);
            if (found == opened_mod_ids_.end()) continue;
            std::lock_guard config_lock(config_mutex_);
            const config::Config& config = opened_mods_[found->second].config;
            documents.emplace_back(config, config.to_json());
        }
        // An unreadable list stays as it is until the list changes (an enable, a disable or a move).
        save_mods_json = save_mods_json && !keep_mods_json_;
        if (save_mods_json) {
            mods_json_path = mods_json_path_;
            latest_game_mode = latest_game_mode_;
            enabled = enabled_mods_;
            enabled.insert(unopened_enabled_.begin(), unopened_enabled_.end());
            order = written_order();
        }
    }
    for (const auto& [config, document] : documents) config.write_file(document);
    // Before the runtime named the file there is nowhere to keep it.
    if (save_mods_json && !mods_json_path.empty())
        write_mods_json(mods_json_path, latest_game_mode, enabled, order);
}

ConfigSaveSettle& default_config_save_settle() {
    static TimedConfigSaveSettle settle(std::chrono::seconds(1));
    return settle;
}

} // namespace vexil::mods
