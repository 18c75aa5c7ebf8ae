/*
 * Keeps one image in memory for each of two channels and carries it to and from its file. A call
 * takes the lock from lock_for_call, then asks slot_for for its slot, which is loaded on first
 * use; after changing the image it calls save. The returned slot pointer refers to shared state,
 * so it is to be used only while that lock is held. ExitHold closes the gate in front of the lock,
 * and unload_all returns both slots to their unloaded state.
 */
#include "runtime/controller_pak_store.h"

#include "host/launch_options.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runtime/controller_pak_write_hold.h"
#include "runtime/error_handling.h"
#include "runtime/file_copy.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/lock_until.h"
#include "runtime/runtime_callbacks.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace zanth::pak {

namespace fs = std::filesystem;

namespace {

// Guards the slots. It is not recursive, so a thread that holds it must not call lock_for_call or
// unload_all.
std::mutex pak_mutex;
// Set while the end of the process holds the pak: the game's calls wait for the process to end.
std::atomic<bool> pak_calls_closed{false};
PakSlot slots[2];

constexpr std::uint32_t record_channel_offset = 8;

// A path for a log line or a message; never throws, whatever bytes the save folder's name holds.
std::string utf8(const fs::path& path) {
    return platform::escaped_path(path);
}

// Needs slot.path set beforehand, because save writes there.
void format_and_save(PakSlot& slot, int channel) {
    format(slot.image);
    // The game gets the formatted pak either way; the line only tells of a file that holds it.
    if (!save(slot)) return;
    std::printf("[zanth] pak %d: new formatted pak %s\n", channel + 1, utf8(slot.path).c_str());
    std::fflush(stdout);
}

// Copies a damaged image aside under a name no other file has. The empty path when that fails.
fs::path keep_damaged_file(const fs::path& path) {
    // Taken once, so all attempts share one stamp and differ only in the suffix:
    // ".corrupt-<stamp>", then ".corrupt-<stamp>-2" and so on up to "-100".
    const std::string stamp = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path candidate = path;
        candidate += ".corrupt-" + stamp;
        if (attempt > 1) candidate += "-" + std::to_string(attempt);
        std::error_code error;
        // A name that cannot be checked counts as taken, and the next one is tried.
        if (fs::exists(candidate, error) || error) continue;
        // With copy_options::none an existing target is an error rather than overwritten, so a
        // file that appears after the check survives. A failed copy ends the search at once.
        if (fs::copy_file(path, candidate, fs::copy_options::none, error)) return candidate;
        return {};
    }
    return {};
}

} // namespace

// Waits for the gate to open, takes the lock and looks at the gate again. If it closed in between,
// the lock is released at the end of the loop pass, which lets ExitHold take it, and the call goes
// back to waiting.
std::unique_lock<std::mutex> lock_for_call() {
    while (true) {
        pak_calls_closed.wait(true);
        std::unique_lock lock(pak_mutex);
        // The lock may come to a call before the end waiting for it: that call stands back.
        if (!pak_calls_closed.load()) return lock;
    }
}

ExitHold::ExitHold(std::chrono::steady_clock::time_point deadline) {
    // The gate closes before the wait for the lock, so new calls stop competing for it and only
    // one already past the check can delay the end.
    pak_calls_closed.store(true);
    lock_ = vexil::lock_until(pak_mutex, deadline);
}

ExitHold::~ExitHold() {
    // Unlocking a unique_lock that owns nothing throws, and it owns nothing when the deadline came
    // first.
    if (lock_.owns_lock()) lock_.unlock();
    pak_calls_closed.store(false);
    // Calls asleep in pak_calls_closed.wait need this wake-up; storing false alone does not
    // promise one.
    pak_calls_closed.notify_all();
}

bool present(int channel) {
    const LaunchOptions& options = launch_options();
    if (options.no_pak || options.rumble_pak) return false;
    if (channel == 0) return true;
    if (channel != 1) return false;
    // The host answers with a device exactly when a controller is assigned to the port.
    const auto& input = drovik::input::callbacks();
    // Ports count from 0 here, so 1 is the second port. Without a registered callback channel 1
    // has no pak.
    return input.get_connected_device_info != nullptr && input.get_connected_device_info(1).device != 0;
}

fs::path image_path(int channel) {
    return launch_options().save_dir / ("zanth1_pak" + std::to_string(channel + 1) + ".mpk");
}

PakSlot* slot_for(const std::uint8_t* rdram, std::uint64_t record_address) {
    // The range is checked before the channel word is read, so a record outside guest memory is
    // answered like a channel without a pak.
    if (!vexil::guest_range_valid(record_address + record_channel_offset, 4)) return nullptr;
    return slot_for_channel(vexil::guest::read_s32(rdram, record_address + record_channel_offset));
}

// The presence check comes first because it lets only 0 and 1 through, which keeps the index into
// slots in range. It is made on each call: unassigning the second controller hides the pak, but
// its image stays loaded for when the controller returns.
PakSlot* slot_for_channel(int channel) {
    if (!present(channel)) return nullptr;
    PakSlot& slot = slots[channel];
    // An unusable slot is not tried again on each call; unload_all clears that mark.
    if (!slot.loaded && !slot.unusable) load(slot, channel);
    return slot.loaded ? &slot : nullptr;
}

void load(PakSlot& slot, int channel) {
    if (slot.loaded) return;
    slot.path = image_path(channel);
    std::error_code error;
    const fs::file_status status = fs::status(slot.path, error);
    // Only a file known to be missing is formatted straight away. A status that fails for another
    // reason, such as denied access, goes on to the read and is handled as damaged.
    if (status.type() == fs::file_type::not_found) {
        format_and_save(slot, channel);
        slot.loaded = true;
        return;
    }
    std::streamsize read = 0;
    // Anything but a regular file, such as a directory of that name, leaves the count at 0 and so
    // takes the damaged path.
    if (fs::is_regular_file(status)) {
        std::ifstream input(slot.path, std::ios::binary);
        input.read(reinterpret_cast<char*>(slot.image.data()), static_cast<std::streamsize>(image_size));
        read = input.gcount();
    }
    if (read == static_cast<std::streamsize>(image_size)) {
        std::printf("[zanth] pak %d: loaded %s\n", channel + 1, utf8(slot.path).c_str());
        std::fflush(stdout);
        slot.loaded = true;
        return;
    }
    // The player's notes may still be in there: keep the file before anything replaces it.
    const fs::path kept = keep_damaged_file(slot.path);
    if (kept.empty()) {
        std::fprintf(stderr,
                     "[zanth] pak %d: %s cannot be read and cannot be kept aside; the port shows no pak and "
                     "the file stays as it is\n",
                     channel + 1, utf8(slot.path).c_str());
        slot.unusable = true;
        return;
    }
    std::fprintf(stderr, "[zanth] pak %d: %s is damaged (%lld bytes read); kept it as %s\n", channel + 1,
                 utf8(slot.path).c_str(), static_cast<long long>(read), utf8(kept).c_str());
    std::fflush(stderr);
    // A short read may have left part of the old file in the image; format zeroes everything
    // first, so none of it carries over.
    format_and_save(slot, channel);
    slot.loaded = true;
}

// Makes the backup, then replaces the file with the image through the temporary one. Errors from
// creating the folder or making the backup do not stop it; only the outcome of the replacement
// decides the result.
bool save(PakSlot& slot) {
    hold_write(slot.path);
    std::error_code error;
    fs::create_directories(slot.path.parent_path(), error);
    // Appending keeps the full name, as in "zanth1_pak1.mpk.bak", so the two channels never share
    // a backup or temporary file.
    fs::path backup = slot.path;
    backup += ".bak";
    // Has to precede the replacement, after which the previous contents are gone from this path.
    if (fs::is_regular_file(slot.path, error)) vexil::copy_file_replacing(slot.path, backup);
    fs::path temporary = slot.path;
    temporary += ".tmp";
    const std::string_view bytes(reinterpret_cast<const char*>(slot.image.data()), slot.image.size());
    const platform::ReplaceOutcome outcome = platform::replace_file_through(slot.path, temporary, bytes);
    switch (outcome.failed) {
    case platform::ReplaceOutcome::Step::none:
        slot.write_failure_told = false;
        return true;
    case platform::ReplaceOutcome::Step::write:
        std::fprintf(stderr, "[zanth] pak: write %s failed\n", utf8(temporary).c_str());
        break;
    case platform::ReplaceOutcome::Step::rename:
        std::fprintf(stderr, "[zanth] pak: rename to %s failed: %s\n", utf8(slot.path).c_str(),
                     outcome.error.message().c_str());
        break;
    }
    std::fflush(stderr);
    // Each failure prints its line, but the box appears once per run of failures and per slot, so
    // repeated saves to a full disk do not bring it up each time.
    if (!slot.write_failure_told) {
        slot.write_failure_told = true;
        const std::string text = "Failed to write the Controller Pak file " + utf8(slot.path) +
                                 ". The game keeps its saves and writes them again at its next save. Check "
                                 "your file permissions and whether the save folder has been moved to "
                                 "Dropbox or similar, as this can cause issues.";
        drovik::error_handling::message_box(text.c_str());
    }
    return false;
}

void note_log(const char* format, ...) {
    if (!launch_options().verbose) return;
    std::va_list arguments;
    va_start(arguments, format);
    std::printf("[zanth] pak: ");
    std::vprintf(format, arguments);
    std::printf("\n");
    va_end(arguments);
    std::fflush(stdout);
}

// Writes nothing, so a change that save could not store is lost here.
void unload_all() {
    std::lock_guard lock(pak_mutex);
    for (PakSlot& slot : slots) slot = PakSlot{};
}

} // namespace zanth::pak
