/*
 * Reads a settings file whole and replaces it through a temporary file, keeping the old one first
 * when its content might matter. The link between the two is keep_reason_: a failed read or
 * keep_before_replacing sets it, and the next write acts on it and clears it once the file is
 * dealt with. reset must come first, since it gives the path the others use. Writes run one at a
 * time under write_mutex_, from the keeping of the old file to the rename.
 */
#include "host/settings_file.h"

#include "platform/files.h"
#include "platform/utf8.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zanth {

namespace fs = std::filesystem;

namespace {

// Room for every damaged copy a player could ever collect; past it the file is not replaced.
constexpr int kMaxKeptCopies = 99;

// Words the bracketed part of the line that read prints. Only the fallback at the end uses
// `error`; the other cases are explained by the failure kind alone.
std::string read_problem(platform::ReadFailure failure, const std::error_code& error) {
    switch (failure) {
    case platform::ReadFailure::none:
        break;
    case platform::ReadFailure::missing:
        // read has already returned for a path with nothing at it, without following links, so a
        // target missing at this point means a dangling link.
        return "it is a symbolic link to nothing";
    case platform::ReadFailure::folder:
        return "it is a folder";
    case platform::ReadFailure::not_regular:
        return "it is not a regular file";
    case platform::ReadFailure::too_large:
        return "it holds more than " + std::to_string(settings_file_max_size) + " bytes";
    case platform::ReadFailure::system:
        break;
    }
    return "reading it failed: " + error.message();
}

fs::path kept_name(const fs::path& path, int copy) {
    fs::path kept = path;
    // For "general.cfg", copy 1 gives "general.cfg.damaged.bak" and copy 2 gives
    // "general.cfg.damaged.2.bak".
    kept += copy == 1 ? ".damaged.bak" : ".damaged." + std::to_string(copy) + ".bak";
    return kept;
}

} // namespace

// The views point into `text`, so its storage must outlive the result. "a\n\nb" gives "a", "" and
// "b"; "a\n" gives only "a", and an empty text gives no lines. A carriage return stays at the end
// of its line.
std::vector<std::string_view> settings_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without a line feed the rest is the last line. Removing all of it ends the loop, and
        // npos + 1 would wrap to 0 and never advance.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

void SettingsFile::reset(fs::path path) {
    std::lock_guard hold(write_mutex_);
    path_ = std::move(path);
    // A reason found for the earlier path must not make the next write keep a copy of this one.
    keep_reason_.clear();
}

void SettingsFile::keep_before_replacing(std::string why) {
    std::lock_guard hold(write_mutex_);
    // The first reason stands, so a file already marked as unreadable is still reported as such.
    if (keep_reason_.empty()) keep_reason_ = std::move(why);
}

SettingsFile::Found SettingsFile::read(std::string& text, std::string_view instead) {
    text.clear();
    std::error_code error;
    // symlink_status looks at the link itself, so a link to nothing counts as a file that stands
    // there and is not overwritten with defaults.
    const fs::file_status status = fs::symlink_status(path_, error);
    // This test comes before the one on `error`, because a missing file can set the error as well.
    if (status.type() == fs::file_type::not_found) return Found::missing;
    std::string problem;
    if (error) {
        problem = "reading it failed: " + error.message();
    } else {
        std::vector<std::uint8_t> bytes;
        const platform::ReadFailure failure =
            platform::read_regular_file_explained(path_, settings_file_max_size, bytes, error);
        if (failure == platform::ReadFailure::none) {
            text.assign(bytes.begin(), bytes.end());
            return Found::text;
        }
        problem = read_problem(failure, error);
    }
    text.clear();
    {
        // The lock covers only the assignment and is released before the message is printed.
        std::lock_guard hold(write_mutex_);
        keep_reason_ = "could not be read";
    }
    // Never replaced at start-up: the file may hold the player's choices.
    std::fprintf(stderr, "[zanth] %s: cannot be read (%s); using %.*s and leaving the file as it is\n",
                 platform::escaped_path(path_).c_str(), problem.c_str(), static_cast<int>(instead.size()),
                 instead.data());
    std::fflush(stderr);
    return Found::unreadable;
}

// Called by write with write_mutex_ held and a reason set. It must not lock again, as a std::mutex
// cannot be taken twice by one thread.
bool SettingsFile::keep_before_write(WriteOutcome& outcome) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path_, error);
    // Gone since, or a folder, which no rename replaces: nothing to keep.
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory) {
        keep_reason_.clear();
        // True lets the write go on. For a folder, the replacement then fails and is reported by
        // write.
        return true;
    }
    fs::path kept;
    for (int copy = 1; copy <= kMaxKeptCopies; ++copy) {
        kept = kept_name(path_, copy);
        if (platform::keep_under_new_name(path_, kept, error)) {
            std::printf("[zanth] %s %s; kept it as %s before replacing it\n",
                        platform::escaped_path(path_).c_str(), keep_reason_.c_str(),
                        platform::escaped_path(kept).c_str());
            // Cleared only after the message that quotes it. From here on, later writes replace
            // the file without keeping another copy.
            keep_reason_.clear();
            std::fflush(stdout);
            return true;
        }
        // A taken name moves on to the next number; any other error would not be cured by a new
        // name. When all 99 are taken, the loop ends with file_exists still in `error`.
        if (error != std::errc::file_exists) break;
    }
    // keep_reason_ is left set on this path, so the next write tries to keep the file again.
    outcome.failed = WriteOutcome::Step::keep;
    outcome.error = error;
    std::fprintf(stderr,
                 "[zanth] %s: cannot keep the file, which %s, as %s (%s); it stays as it is and the change "
                 "holds for this run only\n",
                 platform::escaped_path(path_).c_str(), keep_reason_.c_str(),
                 platform::escaped_path(kept).c_str(), error.message().c_str());
    std::fflush(stderr);
    return false;
}

SettingsFile::WriteOutcome SettingsFile::write(std::string_view contents, const fs::path& temporary,
                                               Report report) {
    // Held to the end, so two writes cannot mix their contents in one temporary file, and no other
    // write comes between keeping the old file and replacing it.
    std::lock_guard hold(write_mutex_);
    WriteOutcome outcome;
    // A failed keep returns before anything is written. It prints its own line even with
    // Report::by_caller, which silences only the two steps below.
    if (!keep_reason_.empty() && !keep_before_write(outcome)) return outcome;
    const platform::ReplaceOutcome replaced = platform::replace_file_through(path_, temporary, contents);
    outcome.error = replaced.error;
    switch (replaced.failed) {
    case platform::ReplaceOutcome::Step::none:
        return outcome;
    case platform::ReplaceOutcome::Step::write:
        outcome.failed = WriteOutcome::Step::write;
        if (report == Report::here) {
            std::fprintf(stderr, "[zanth] %s: cannot write %s (%s); the file stays as it was\n",
                         platform::escaped_path(path_).c_str(), platform::escaped_path(temporary).c_str(),
                         replaced.error.message().c_str());
        }
        break;
    case platform::ReplaceOutcome::Step::rename:
        outcome.failed = WriteOutcome::Step::rename;
        if (report == Report::here) {
            std::fprintf(stderr, "[zanth] %s: cannot be replaced (%s); the file stays as it was\n",
                         platform::escaped_path(path_).c_str(), replaced.error.message().c_str());
        }
        break;
    }
    std::fflush(stderr);
    return outcome;
}

SettingsFile::WriteOutcome SettingsFile::write(std::string_view contents) {
    // The temporary sits beside the target, as in "general.cfg.tmp", so the rename stays within
    // one folder. The lock is taken in the overload called below.
    fs::path temporary = path_;
    temporary += ".tmp";
    return write(contents, temporary);
}

} // namespace zanth
