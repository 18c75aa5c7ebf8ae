/*
 * Holds the save bytes, their file path and two change numbers behind one mutex. A write clips its
 * range, copies, raises `change` under the mutex and signals the writer after letting it go. The
 * save writer takes a snapshot with its change number, writes it to disk without holding this
 * mutex, and reports the number back. Unequal numbers therefore mean that changes are still to be
 * written.
 */
#include "runtime/save_buffer.h"

#include "platform/utf8.h"
#include "runtime/backup_file.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace vexil {

namespace fs = std::filesystem;

namespace {

struct SaveState {
    std::mutex mutex; // the save mutex: guards everything below
    std::vector<std::uint8_t> buffer;
    fs::path folder;
    fs::path path;
    std::uint64_t change = 0;  // number of the latest change
    std::uint64_t written = 0; // number of the latest change known to be on disk
};

// Never destroyed: the writer thread may still run while the process ends.
SaveState& state() {
    static SaveState& instance = *new SaveState;
    return instance;
}

// ".bin" is appended to the name, not set as an extension, so a name with a dot such as "a.b"
// becomes "a.b.bin".
fs::path build_path(const fs::path& folder, std::string_view subfolder, std::string_view name) {
    fs::path path = folder;
    if (!subfolder.empty()) path /= zanth::platform::path_from_utf8(subfolder);
    path /= zanth::platform::path_from_utf8(std::string(name) + ".bin");
    return path;
}

// The part of [offset, offset + count) that lies inside a buffer of `size` bytes, as a count.
std::uint32_t clip_to_buffer(std::size_t size, std::uint32_t offset, std::uint32_t count) {
    // Has to come first: the subtraction below is unsigned and would wrap for an offset past the
    // end.
    if (offset >= size) return 0;
    // Avoids offset + count, which could overflow 32 bits. With a size of 512 and an offset of
    // 500, a count of 20 gives 12, and so does 0xFFFFFFFF.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - offset));
}

// Zeroes the buffer and fills it from the file or its backup. Runs under the save mutex.
bool fill_from_file(std::vector<std::uint8_t>& buffer, const fs::path& path) {
    // A file shorter than the buffer would otherwise leave the previous contents in the tail.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "[zanth] saves: create_directories %s failed: %s\n",
                     zanth::platform::path_to_utf8(path.parent_path()).c_str(), error.message().c_str());
    }
    std::ifstream input = open_input_file_with_backup(path, std::ios::binary);
    if (!input.is_open()) return false;
    // A short read still counts as success, and the bytes after it stay zero.
    input.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return true;
}

} // namespace

void set_saves_folder(const fs::path& folder) {
    std::lock_guard lock(state().mutex);
    state().folder = folder;
}

fs::path get_saves_folder() {
    std::lock_guard lock(state().mutex);
    return state().folder;
}

// Uses the folder as it is now, so set_saves_folder has to come first; changing the folder later
// does not move this path.
void set_save_file_path(std::string_view subfolder, std::string_view name) {
    std::lock_guard lock(state().mutex);
    state().path = build_path(state().folder, subfolder, name);
}

fs::path get_save_file_path() {
    std::lock_guard lock(state().mutex);
    return state().path;
}

// Has to run before read_save_file, which reads no more bytes than the buffer already has.
void resize_save_buffer(std::size_t size) {
    std::lock_guard lock(state().mutex);
    state().buffer.resize(size, 0);
}

std::size_t save_buffer_length() {
    std::lock_guard lock(state().mutex);
    return state().buffer.size();
}

bool read_save_file() {
    SaveState& s = state();
    std::lock_guard lock(s.mutex);
    const bool opened = fill_from_file(s.buffer, s.path);
    // Loading counts as written even when no file opened, so a load alone gives the writer nothing
    // to do.
    s.written = s.change;
    return opened;
}

void save_write(const std::uint8_t* source, std::uint32_t offset, std::uint32_t count) {
    SaveState& s = state();
    {
        std::lock_guard lock(s.mutex);
        count = clip_to_buffer(s.buffer.size(), offset, count);
        if (count == 0) return;
        std::memcpy(s.buffer.data() + offset, source, count);
        ++s.change;
    }
    detail::signal_save_change();
}

void save_write_from_guest(const std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t offset,
                           std::uint32_t count) {
    SaveState& s = state();
    {
        std::lock_guard lock(s.mutex);
        // The count is cut to guest memory first, and what remains is cut to the buffer.
        count = clip_to_buffer(s.buffer.size(), offset, clip_to_guest(guest_address, count));
        if (count == 0) return;
        // Goes byte by byte because guest memory holds words in host order (byte i at i XOR 3)
        // while this buffer is in the chip's order; a memcpy would swap bytes within each word.
        for (std::uint32_t i = 0; i < count; ++i)
            s.buffer[offset + i] = guest::read_u8(rdram, guest_address + i);
        ++s.change;
    }
    detail::signal_save_change();
}

void save_read_to_guest(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t offset,
                        std::uint32_t count) {
    SaveState& s = state();
    std::lock_guard lock(s.mutex);
    count = clip_to_buffer(s.buffer.size(), offset, clip_to_guest(guest_address, count));
    // Guest bytes beyond the clipped count keep their old values.
    for (std::uint32_t i = 0; i < count; ++i) guest::write_u8(rdram, guest_address + i, s.buffer[offset + i]);
}

void save_fill(std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
    SaveState& s = state();
    {
        std::lock_guard lock(s.mutex);
        count = clip_to_buffer(s.buffer.size(), offset, count);
        if (count == 0) return;
        std::memset(s.buffer.data() + offset, value, count);
        ++s.change;
    }
    detail::signal_save_change();
}

std::vector<std::uint8_t> save_buffer_copy() {
    std::lock_guard lock(state().mutex);
    return state().buffer;
}

namespace detail {

bool save_has_unwritten_changes() {
    std::lock_guard lock(state().mutex);
    return state().written != state().change;
}

SaveSnapshot take_save_snapshot() {
    std::lock_guard lock(state().mutex);
    return SaveSnapshot{state().buffer, state().path, state().change};
}

// A change can arrive while a snapshot is being written: if snapshot 5 is saved when `change` is
// already 6, `written` becomes 5 and the buffer still counts as unwritten. The max keeps a late
// report of an older number from moving it back.
void mark_save_written(std::uint64_t change) {
    std::lock_guard lock(state().mutex);
    state().written = std::max(state().written, change);
}

std::optional<SaveSnapshot> switch_save_file(std::string_view subfolder, std::string_view name) {
    SaveState& s = state();
    std::lock_guard lock(s.mutex);
    std::optional<SaveSnapshot> unwritten;
    // Taken before the path and bytes are replaced, so that the old data stays paired with the old
    // file.
    if (s.written != s.change) unwritten = SaveSnapshot{s.buffer, s.path, s.change};
    s.path = build_path(s.folder, subfolder, name);
    fill_from_file(s.buffer, s.path);
    // The old file's changes now exist only in the returned snapshot, so the caller has to write
    // it or they are lost.
    s.written = s.change;
    return unwritten;
}

} // namespace detail
} // namespace vexil
