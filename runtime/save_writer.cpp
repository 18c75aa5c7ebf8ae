#include "runtime/save_writer.h"

#include "platform/file_name.h"
#include "platform/utf8.h"
#include "runtime/backup_file.h"
#include "runtime/error_handling.h"
#include "runtime/lock_until.h"
#include "runtime/save_buffer.h"

// The semaphore header relies on the queue header for its portability macros.
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vexil {

namespace {

constexpr std::int64_t batch_wait_us = 10'000;
constexpr int batch_attempts = 129;

const char* const write_failed_message =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been "
    "moved to Dropbox or similar, as this can cause issues.";

// Serialises everything that writes save files or moves the buffer to another file.
std::mutex file_mutex;
// One count per change of the buffer.
moodycamel::LightweightSemaphore write_signal(0, 10'000);
std::atomic<bool> stop_requested{false};
std::atomic<std::uint64_t> writes_done{0};

std::mutex writer_mutex; // guards `writer`
// Left running (never destroyed) when the process ends without stop_saves.
std::thread* writer = nullptr;

bool write_snapshot(const detail::SaveSnapshot& snapshot) {
    {
        std::ofstream output = open_output_file_with_backup(snapshot.path, std::ios::binary);
        if (!output.is_open()) return false;
        output.write(reinterpret_cast<const char*>(snapshot.bytes.data()),
                     static_cast<std::streamsize>(snapshot.bytes.size()));
        output.close();
        if (output.fail()) return false;
    }
    if (!finalize_output_file_with_backup(snapshot.path)) return false;
    writes_done.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Set from a failed write until one succeeds: the player is told once, not at every batch, while the
// buffer keeps the game's data and every later batch and the quit path try again.
bool failure_told = false; // under the file mutex

void tell_write_failure() {
    if (failure_told) return;
    failure_told = true;
    drovik::error_handling::message_box(write_failed_message);
}

// Runs under the file mutex.
bool write_current_buffer() {
    const detail::SaveSnapshot snapshot = detail::take_save_snapshot();
    if (!write_snapshot(snapshot)) {
        tell_write_failure();
        return false;
    }
    failure_told = false;
    detail::mark_save_written(snapshot.change);
    return true;
}

void save_writer_thread_func() {
    while (!stop_requested.load(std::memory_order_acquire)) {
        int taken = 0;
        for (int attempt = 0; attempt < batch_attempts; ++attempt) {
            if (!write_signal.wait(batch_wait_us)) break;
            ++taken;
        }
        if (taken == 0) continue;
        std::lock_guard lock(file_mutex);
        // A flush from the quit path or a change of file may have written it already.
        if (detail::save_has_unwritten_changes()) write_current_buffer();
    }
}

} // namespace

namespace detail {
void signal_save_change() {
    write_signal.signal();
}
} // namespace detail

void init_saves(const std::filesystem::path& saves_folder, std::string_view game_id, SaveType type) {
    set_save_type(type);
    set_saves_folder(saves_folder);
    set_save_file_path("", game_id);
    resize_save_buffer(save_buffer_size(type));
    read_save_file();
    {
        std::lock_guard files(file_mutex);
        failure_told = false;
    }
    std::lock_guard lock(writer_mutex);
    if (writer != nullptr) return;
    stop_requested.store(false, std::memory_order_release);
    writer = new std::thread(save_writer_thread_func);
}

bool write_save_file() {
    std::lock_guard lock(file_mutex);
    return write_current_buffer();
}

bool flush_saves() {
    std::lock_guard lock(file_mutex);
    if (!detail::save_has_unwritten_changes()) return true;
    return write_current_buffer();
}

std::unique_lock<std::mutex> flush_saves_for_exit(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock = lock_until(file_mutex, deadline);
    if (lock.owns_lock() && detail::save_has_unwritten_changes()) write_current_buffer();
    return lock;
}

void stop_saves() {
    {
        std::lock_guard lock(writer_mutex);
        if (writer != nullptr) {
            stop_requested.store(true, std::memory_order_release);
            write_signal.signal(); // wakes a writer waiting for changes
            writer->join();
            delete writer;
            writer = nullptr;
        }
    }
    flush_saves();
}

bool change_save_file(std::string_view subfolder, std::string_view name) {
    // Both are single names inside the saves folder; the file is "<name>.bin", written through
    // "<name>.bin.temp".
    if ((!subfolder.empty() && !zanth::platform::is_single_file_name(subfolder)) ||
        !zanth::platform::is_single_file_name(name, sizeof(".bin.temp") - 1)) {
        std::fprintf(stderr, "[zanth] saves: refused save file name \"%s\" in \"%s\"\n",
                     zanth::platform::escaped_text(name).c_str(),
                     zanth::platform::escaped_text(subfolder).c_str());
        return false;
    }
    if (get_saves_folder().empty()) {
        std::fprintf(stderr, "[zanth] saves: the save file cannot change before saves start\n");
        return false;
    }
    std::lock_guard lock(file_mutex);
    const std::optional<detail::SaveSnapshot> unwritten = detail::switch_save_file(subfolder, name);
    if (unwritten && !write_snapshot(*unwritten)) tell_write_failure();
    return true;
}

std::uint64_t save_file_writes() {
    return writes_done.load(std::memory_order_relaxed);
}

} // namespace vexil
