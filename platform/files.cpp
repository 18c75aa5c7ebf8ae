/*
 * Reads, appends to and replaces files, mostly through POSIX descriptors, and creates an
 * owner-only folder. The bounded readers share open_regular, which settles what kind of file it is
 * before a byte is read. The replacing functions share write_synced and go on to the rename only
 * when it succeeded, since the rename is the step that makes the new contents visible under the
 * real name. Errors come from errno, so system_failure and fail_rename must be called directly
 * after the failing call.
 */
#include "platform/files.h"

#include "platform/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zanth::platform {

std::FILE* open_file(const std::filesystem::path& path, std::string_view mode) {
    // 'e': the descriptor is closed in child processes, which must not inherit the host's files.
    const std::string mode_text = std::string(mode.substr(0, 15)) + "e";
    return std::fopen(path.c_str(), mode_text.c_str());
}

std::FILE* open_file_utf8(std::string_view path, std::string_view mode) {
    // Tested before the conversion, so that path_from_utf8 is given only well-formed text.
    if (!is_valid_utf8(path)) return nullptr;
    return open_file(path_from_utf8(path), mode);
}

namespace {

// Appends until the end of the file. `out` must not be longer than max_size on entry; a block is
// added only when it fits, so the subtraction below cannot wrap. With max_size 100 and 90 bytes
// held, a block of 10 is taken and one of 11 ends in too_large.
ReadFailure read_all(int descriptor, std::size_t max_size, std::vector<std::uint8_t>& out,
                     std::error_code& error) {
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error.assign(errno, std::generic_category());
            return ReadFailure::system;
        }
        if (got == 0) return ReadFailure::none;
        // The size was checked when the file was opened, but the file may have grown since.
        if (static_cast<std::size_t>(got) > max_size - out.size()) return ReadFailure::too_large;
        out.insert(out.end(), buffer, buffer + got);
    }
}

// write may take only part of the text, so the view is advanced by what was taken and the rest is
// tried again. A result of 0 counts as failure, as retrying it could loop forever. Empty contents
// succeed without a write.
bool write_all(int descriptor, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(descriptor, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

bool read_regular_file(const std::filesystem::path& path, std::size_t max_size,
                       std::vector<std::uint8_t>& out) {
    std::error_code error;
    return read_regular_file_explained(path, max_size, out, error) == ReadFailure::none;
}

namespace {

ReadFailure kind_failure(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? ReadFailure::folder : ReadFailure::not_regular;
}

// Fills `error` even for a missing file, so a caller can show the system's text in both cases.
ReadFailure system_failure(std::error_code& error) {
    error.assign(errno, std::generic_category());
    return errno == ENOENT ? ReadFailure::missing : ReadFailure::system;
}

// Opens the regular file at the path for reading, links followed. It is looked at before opening, so
// that no device is ever opened, and again after, in case the path was swapped in between; O_NONBLOCK
// keeps a swapped-in FIFO from blocking the open. -1, with the failure, when it is no regular file or
// does not open; `status` is the open file's otherwise.
int open_regular(const std::filesystem::path& path, struct stat& status, ReadFailure& failure,
                 std::error_code& error) {
    if (stat(path.c_str(), &status) != 0) {
        failure = system_failure(error);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = kind_failure(status);
        return -1;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        failure = system_failure(error);
        return -1;
    }
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // When fstat itself failed, `status` still describes the regular file seen by the first
        // stat, which leads to the system error. Otherwise the kind has changed since then and is
        // reported. Both read their data before close can disturb errno.
        failure = S_ISREG(status.st_mode) ? system_failure(error) : kind_failure(status);
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads the open regular file whole; `status` is its fstat.
ReadFailure read_descriptor(int descriptor, const struct stat& status, std::size_t max_size,
                            std::vector<std::uint8_t>& out, std::error_code& error) {
    // Checked before reserving, so that an oversized file costs no memory. The size is only a
    // first estimate: read_all still reads to the real end and applies the limit again.
    if (static_cast<std::uint64_t>(status.st_size) > max_size) return ReadFailure::too_large;
    try {
        out.reserve(static_cast<std::size_t>(status.st_size));
        return read_all(descriptor, max_size, out, error);
    } catch (const std::bad_alloc&) {
        // Turning the exception into a failure lets the caller reach its close of the descriptor.
        error = std::make_error_code(std::errc::not_enough_memory);
        return ReadFailure::system;
    }
}

} // namespace

ReadFailure read_regular_file_explained(const std::filesystem::path& path, std::size_t max_size,
                                        std::vector<std::uint8_t>& out, std::error_code& error) {
    out.clear();
    error.clear();
    struct stat status {};
    ReadFailure failure = ReadFailure::none;
    const int descriptor = open_regular(path, status, failure, error);
    if (descriptor < 0) return failure;
    failure = read_descriptor(descriptor, status, max_size, out, error);
    close(descriptor);
    if (failure != ReadFailure::none) {
        // A read that failed midway may have left some blocks in `out`; callers get nothing rather
        // than a part.
        out.clear();
        out.shrink_to_fit();
    }
    return failure;
}

ReadFailure read_regular_file_start(const std::filesystem::path& path, std::size_t count,
                                    std::vector<std::uint8_t>& out, std::error_code& error) {
    out.clear();
    error.clear();
    struct stat status {};
    ReadFailure failure = ReadFailure::none;
    const int descriptor = open_regular(path, status, failure, error);
    if (descriptor < 0) return failure;
    out.resize(count);
    std::size_t done = 0;
    // A single read may return fewer bytes than asked for, so reading goes on until `count` is
    // reached or the file ends.
    while (done < count) {
        const ssize_t got = read(descriptor, out.data() + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error.assign(errno, std::generic_category());
            failure = ReadFailure::system;
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    close(descriptor);
    // Cuts the vector down from `count` to what was read: with a count of 64 and a file of 40
    // bytes, 40 remain. After an error nothing is kept.
    out.resize(failure == ReadFailure::none ? done : 0);
    return failure;
}

std::FILE* open_append_no_follow(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "ab");
    // On success the stream owns the descriptor and fclose closes it; only when fdopen fails is it
    // still ours to close.
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        close(descriptor);
    }
    return file;
}

bool keep_under_new_name(const std::filesystem::path& path, const std::filesystem::path& kept,
                         std::error_code& error) {
    error.clear();
    // link() names a link itself, not what it points at, and never replaces an existing name.
    if (link(path.c_str(), kept.c_str()) == 0) return true;
    // These two are final: the new name is taken, or there is nothing to name. Other errors, such
    // as the refusal to hard-link a folder, go on to the rename below.
    if (errno == EEXIST || errno == ENOENT) {
        error.assign(errno, std::generic_category());
        return false;
    }
    // A file system without hard links: the thing moves to its new name instead.
    struct stat status {};
    // rename would replace a file at `kept`, so the name is looked up first. lstat also finds a
    // link that points to nothing, which stat would report as missing.
    if (lstat(kept.c_str(), &status) == 0) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (std::rename(path.c_str(), kept.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

namespace {

// Writes and syncs the temporary file; false with the write step and error in `outcome`.
bool write_synced(const std::filesystem::path& temporary, std::string_view contents,
                  ReplaceOutcome& outcome) {
    // O_NOFOLLOW: a link standing at the temporary name must not redirect the write elsewhere.
    const int descriptor =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        outcome.error.assign(errno, std::generic_category());
        outcome.failed = ReplaceOutcome::Step::write;
        return false;
    }
    bool written = write_all(descriptor, contents);
    // Synced before the caller's rename, so that a crash cannot leave the real name on data that
    // never reached the disk. The call stands on the left so that it runs even after a failed
    // write.
    written = fsync(descriptor) == 0 && written;
    if (!written) outcome.error.assign(errno, std::generic_category());
    // close also runs in every case, and its own failure counts, but an error recorded earlier is
    // kept in preference to it.
    written = close(descriptor) == 0 && written;
    if (!written) {
        if (!outcome.error) outcome.error.assign(errno, std::generic_category());
        outcome.failed = ReplaceOutcome::Step::write;
        unlink(temporary.c_str());
    }
    return written;
}

void fail_rename(const std::filesystem::path& temporary, ReplaceOutcome& outcome) {
    // errno is taken before unlink, which may overwrite it.
    outcome.error.assign(errno, std::generic_category());
    outcome.failed = ReplaceOutcome::Step::rename;
    unlink(temporary.c_str());
}

} // namespace

ReplaceOutcome replace_file_through(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                    std::string_view contents) {
    ReplaceOutcome outcome;
    if (write_synced(temporary, contents, outcome) && std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail_rename(temporary, outcome);
    }
    return outcome;
}

ReplaceOutcome replace_file_keeping_old(const std::filesystem::path& path,
                                        const std::filesystem::path& temporary,
                                        const std::filesystem::path& old, std::string_view contents) {
    ReplaceOutcome outcome;
    if (!write_synced(temporary, contents, outcome)) return outcome;
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        // link does not replace an existing name, so the earlier `old` has to go first; having
        // none is fine. Afterwards `path` and `old` name the same file, and the rename below moves
        // only `path` to the new one.
        if ((unlink(old.c_str()) != 0 && errno != ENOENT) || link(path.c_str(), old.c_str()) != 0) {
            fail_rename(temporary, outcome);
            return outcome;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail_rename(temporary, outcome);
        return outcome;
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // The rename changed the folder's entries, which syncing the file itself does not cover. The
    // new file is already in place here, so the result of this step does not alter the outcome.
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return outcome;
}

bool replace_file(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::path temporary = path;
    // Appends to the name without a separator: "a/settings" gives "a/settings.tmp". The same
    // folder normally means the same file system, which rename requires.
    temporary += ".tmp";
    return replace_file_through(path, temporary, contents).failed == ReplaceOutcome::Step::none;
}

bool create_private_folder(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::filesystem::path folder = path.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path(); // a trailing separator
    const std::filesystem::path parent = folder.parent_path();
    // A bare name has an empty parent, and the root is its own parent; neither has anything to
    // create above it. Parents made here get the default mode, not 0700.
    if (!parent.empty() && parent != folder) {
        std::filesystem::create_directories(parent, error);
        if (error) return false;
    }
    // EEXIST is let through because the name may already be a folder. It may also be a file, which
    // the is_directory test below rejects, supplying an error of its own since a plain "no" sets
    // none.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error.assign(errno, std::generic_category());
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

} // namespace zanth::platform
