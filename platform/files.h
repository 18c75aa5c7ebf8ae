// Opening files by path, replacing a file through a temporary copy, and creating the
// private settings folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace zanth::platform {

// stdio stream for the path, or null. At most 15 characters of the mode are used.
std::FILE* open_file(const std::filesystem::path& path, std::string_view mode);

// `open_file` for a UTF-8 path text; null when the text is not UTF-8.
std::FILE* open_file_utf8(std::string_view path, std::string_view mode);

// Replaces `out` with the whole contents of the regular file at the path (links followed). False,
// with `out` empty, when the path is no regular file (a FIFO would block, a device never end), cannot
// be read, or holds more than `max_size` bytes.
bool read_regular_file(const std::filesystem::path& path, std::size_t max_size,
                       std::vector<std::uint8_t>& out);

// Why read_regular_file_explained gave nothing.
enum class ReadFailure {
    none,
    missing,     // nothing there, or a link to nothing
    folder,      // a folder
    not_regular, // a FIFO, device, socket, or a link to one
    too_large,   // more than the caller's limit
    system,      // the system refused: `error` says why
};

// read_regular_file that says why it gave nothing.
ReadFailure read_regular_file_explained(const std::filesystem::path& path, std::size_t max_size,
                                        std::vector<std::uint8_t>& out, std::error_code& error);

// Replaces `out` with the first `count` bytes of the regular file at the path (all of it when it is
// shorter), opened as read_regular_file opens it; empty, with why, otherwise (never too_large).
ReadFailure read_regular_file_start(const std::filesystem::path& path, std::size_t count,
                                    std::vector<std::uint8_t>& out, std::error_code& error);

// Opens the regular file at the path for appending (created when missing) without following a symbolic
// link that stands at its name, and never blocking on a FIFO. Null with `error` set otherwise: a link
// gives std::errc::too_many_symbolic_link_levels, anything else that is not a regular file
// std::errc::invalid_argument.
std::FILE* open_append_no_follow(const std::filesystem::path& path, std::error_code& error);

// Gives the thing at `path` a second name, `kept`, without replacing anything already at `kept` (a link
// where the file system allows it, else a rename). False with `error` set when that failed;
// std::errc::file_exists when `kept` is taken.
bool keep_under_new_name(const std::filesystem::path& path, const std::filesystem::path& kept,
                         std::error_code& error);

// Writes `contents` to the path with ".tmp" appended, then renames that over the path,
// so that a reader never sees a half-written file. False (and the old file untouched)
// on any failure; a temporary file that could not be completed is removed.
bool replace_file(const std::filesystem::path& path, std::string_view contents);

// What replace_file_through did: the step that failed, if one did, with the system's error.
struct ReplaceOutcome {
    enum class Step { none, write, rename };
    Step failed = Step::none;
    std::error_code error;
};

// replace_file through the temporary file the caller names. On failure the old file stays and the
// temporary file is removed.
ReplaceOutcome replace_file_through(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                    std::string_view contents);

// replace_file_through that keeps the file it replaces under `old` (an earlier `old` goes first): the
// file is linked to `old` before the temporary is renamed over it, so the path never goes missing,
// and the folder is synced afterwards. A path that does not exist yet gets no `old`. A failure to
// move the old file aside is reported as the rename step; the path then still holds its old file.
ReplaceOutcome replace_file_keeping_old(const std::filesystem::path& path,
                                        const std::filesystem::path& temporary,
                                        const std::filesystem::path& old, std::string_view contents);

// Creates the folder with all missing parents; the folder itself, when it is new, gets
// mode 0700 (only its owner may enter it). An existing folder is left as it is.
bool create_private_folder(const std::filesystem::path& path, std::error_code& error);

} // namespace zanth::platform
