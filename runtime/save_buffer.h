// The cartridge save chip as the host holds it: one byte buffer in the chip's own byte order, the file
// it belongs to ("<saves folder>/<subfolder>/<name>.bin") and the copies between it and the game.
// Every copy holds the save mutex while it touches the buffer; a change tells the save writer, which
// writes the buffer to disk after a burst of changes (runtime/save_writer.h).
//
// Offsets and counts come from the game or from mods as they are: anything past the end of the buffer
// or outside writable guest memory is left out of the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vexil {

// The folder that holds every save file: "saves" in the settings folder.
void set_saves_folder(const std::filesystem::path& folder);
// Empty until saves start.
std::filesystem::path get_saves_folder();

// "<saves folder>/<subfolder>/<name>.bin"; the subfolder may be empty.
void set_save_file_path(std::string_view subfolder, std::string_view name);
std::filesystem::path get_save_file_path();

// Sizes the buffer (new bytes are zero).
void resize_save_buffer(std::size_t size);
std::size_t save_buffer_length();

// Creates the folder of the save path, zeroes the buffer and reads as much of the file (or of its
// ".bak" copy when the file does not open) as the buffer holds. False when neither opens.
bool read_save_file();

void save_write(const std::uint8_t* source, std::uint32_t offset, std::uint32_t count);
void save_write_from_guest(const std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t offset,
                           std::uint32_t count);
void save_read_to_guest(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t offset,
                        std::uint32_t count);
void save_fill(std::uint32_t offset, std::uint32_t count, std::uint8_t value);
// A copy of the buffer, for diagnostics and checks.
std::vector<std::uint8_t> save_buffer_copy();

namespace detail {

// The buffer as it stood at one moment, with the file it belongs to and the number of the last change
// it holds.
struct SaveSnapshot {
    std::vector<std::uint8_t> bytes;
    std::filesystem::path path;
    std::uint64_t change = 0;
};

// Whether the buffer holds changes that no finished write has put on disk.
bool save_has_unwritten_changes();
SaveSnapshot take_save_snapshot();
// Records that the changes up to `change` are on disk.
void mark_save_written(std::uint64_t change);

// Points the buffer at another file in one step under the save mutex: the unwritten changes of the old
// file come back as a snapshot for the caller to write, then the buffer is zeroed and filled from the
// new file.
std::optional<SaveSnapshot> switch_save_file(std::string_view subfolder, std::string_view name);

// Tells the save writer that the buffer changed; given after the save mutex is released.
void signal_save_change();

} // namespace detail
} // namespace vexil
