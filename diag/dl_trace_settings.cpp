/*
 * Answers, task by task, whether images are dumped and into which folder. Start-up choices are
 * filled in once, when settings() builds the record; a console request is laid over them later
 * through atomics and a locked folder. The console's remaining count is asked first, then the
 * interval, then the listed tasks.
 */
#include "diag/dl_trace_settings.h"

#include "host/launch_options.h"
#include "platform/utf8.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace zanth::dltrace {

namespace {

// Empty items are dropped silently, so "5,,9," gives 5 and 9. Signs, leading spaces and numbers
// past 32 bits fail the parse and take the message path.
std::vector<std::uint32_t> read_task_list(std::string_view list) {
    std::vector<std::uint32_t> tasks;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item.empty()) continue;
        std::uint32_t task = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), task);
        // from_chars stops at the first non-digit without an error, so only the end test rejects
        // "12x".
        if (error != std::errc() || end != item.data() + item.size()) {
            std::printf("[dl] --dump-frames: \"%s\" is not a task number; skipped\n",
                        platform::escaped_text(std::string(item)).c_str());
            std::fflush(stdout);
            continue;
        }
        tasks.push_back(task);
    }
    return tasks;
}

} // namespace

void Settings::take_options(const LaunchOptions& options) {
    summary_first = options.dl_log;
    summary_every = options.dl_every;
    console_runs = options.control;
    trace_start.store(options.dl_trace);
    trace_count.store(1);
    option_folder_ = options.dump_dir;
    dump_every_ = options.dump_every;
    dump_list_ = read_task_list(options.dump_frames);
}

bool Settings::request_console_dump(int count, const std::filesystem::path& folder) {
    if (console_dump_count.load() > 0) return false;
    {
        std::lock_guard lock(folder_lock_);
        console_folder_ = folder;
    }
    // The folder and trace mode are stored before the count, because a positive count is what lets
    // dump_due hand out a console dump.
    trace_start.store(trace_dumped_tasks);
    console_dump_count.store(count < 1 ? 1 : count);
    return true;
}

std::filesystem::path Settings::console_folder() const {
    std::lock_guard lock(folder_lock_);
    return console_folder_;
}

bool Settings::dump_due(std::uint32_t task, bool& console_requested) {
    console_requested = false;
    int remaining = console_dump_count.load();
    while (remaining > 0) {
        // A failed exchange reloads `remaining`, so the loop retries with the current count and
        // stops at 0; the count cannot go negative.
        if (console_dump_count.compare_exchange_weak(remaining, remaining - 1)) {
            console_requested = true;
            return true;
        }
    }
    if (option_folder_.empty()) return false;
    // Task 0 matches any interval: 100 selects 0, 100, 200.
    if (dump_every_ > 0 && task % static_cast<std::uint32_t>(dump_every_) == 0) return true;
    for (const std::uint32_t listed : dump_list_) {
        if (listed == task) return true;
    }
    return false;
}

std::filesystem::path Settings::dump_folder(bool console_requested) const {
    return console_requested ? console_folder() : option_folder_;
}

// Never destroyed: the console's detached reader thread may still write it while the process ends.
Settings& settings() {
    static Settings* const record = [] {
        auto* made = new Settings;
        made->take_options(launch_options());
        return made;
    }();
    return *record;
}

bool dump_due(std::uint32_t task, bool& console_requested) {
    return settings().dump_due(task, console_requested);
}

} // namespace zanth::dltrace
