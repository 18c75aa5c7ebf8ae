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

// Lines named one by one before the rest are only counted, so that a file of junk gives a few lines.
constexpr int kNamedLines = 3;
// Bytes of a skipped line shown in its message; a line of junk may run to the size bound.
constexpr size_t kShownBytes = 80;

// Why a line is no settings text, or nothing when it is one. A comment line is skipped by every
// reader whatever its bytes, so it is never one.
const char* line_problem(std::string_view line) {
    if (line.empty() || line.front() == '#') return nullptr;
    // No UTF-8 sequence holds a line feed, so a line at a time checks the whole.
    if (!platform::is_valid_utf8(line)) return "is not UTF-8 text";
    if (line.find('\0') != std::string_view::npos) return "holds a NUL byte";
    return nullptr;
}

std::string shown_line(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() <= kShownBytes) return platform::escaped_text(line);
    return platform::escaped_text(line.substr(0, kShownBytes)) + "...";
}

// Empties every line of `text` that is not settings text, so that its reader skips it as it skips an
// empty line, and names them on standard error: the first few each with its number and its bytes
// escaped, the rest by their count.
void skip_bad_lines(const fs::path& path, std::string& text) {
    std::string kept;
    int line_number = 0;
    int skipped = 0;
    for (const std::string_view line : settings_lines(text)) {
        ++line_number;
        const char* problem = line_problem(line);
        if (problem == nullptr) {
            kept.append(line).append("\n");
            continue;
        }
        kept.append("\n");
        if (++skipped <= kNamedLines) {
            std::fprintf(stderr, "[zanth] %s: skipping line %d, which %s: %s\n",
                         platform::escaped_path(path).c_str(), line_number, problem,
                         shown_line(line).c_str());
        }
    }
    if (skipped == 0) return;
    if (skipped > kNamedLines) {
        std::fprintf(stderr,
                     "[zanth] %s: skipping %d more lines that are not UTF-8 text or hold a NUL byte\n",
                     platform::escaped_path(path).c_str(), skipped - kNamedLines);
    }
    std::fflush(stderr);
    text = std::move(kept);
}

std::string read_problem(platform::ReadFailure failure, const std::error_code& error) {
    switch (failure) {
    case platform::ReadFailure::none:
        break;
    case platform::ReadFailure::missing:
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
    kept += copy == 1 ? ".damaged.bak" : ".damaged." + std::to_string(copy) + ".bak";
    return kept;
}

} // namespace

std::vector<std::string_view> settings_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

void SettingsFile::reset(fs::path path) {
    std::lock_guard hold(write_mutex_);
    path_ = std::move(path);
    unreadable_ = false;
}

SettingsFile::Found SettingsFile::read(std::string& text, std::string_view instead) {
    text.clear();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path_, error);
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
            skip_bad_lines(path_, text);
            return Found::text;
        }
        problem = read_problem(failure, error);
    }
    text.clear();
    {
        std::lock_guard hold(write_mutex_);
        unreadable_ = true;
    }
    // Never replaced at start-up: the file may hold the player's choices.
    std::fprintf(stderr, "[zanth] %s: cannot be read (%s); using %.*s and leaving the file as it is\n",
                 platform::escaped_path(path_).c_str(), problem.c_str(), static_cast<int>(instead.size()),
                 instead.data());
    std::fflush(stderr);
    return Found::unreadable;
}

bool SettingsFile::keep_unreadable(WriteOutcome& outcome) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path_, error);
    // Gone since, or a folder, which no rename replaces: nothing to keep.
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory) {
        unreadable_ = false;
        return true;
    }
    fs::path kept;
    for (int copy = 1; copy <= kMaxKeptCopies; ++copy) {
        kept = kept_name(path_, copy);
        if (platform::keep_under_new_name(path_, kept, error)) {
            unreadable_ = false;
            std::printf("[zanth] %s could not be read; kept it as %s before replacing it\n",
                        platform::escaped_path(path_).c_str(), platform::escaped_path(kept).c_str());
            std::fflush(stdout);
            return true;
        }
        if (error != std::errc::file_exists) break;
    }
    outcome.failed = WriteOutcome::Step::keep;
    outcome.error = error;
    std::fprintf(stderr,
                 "[zanth] %s: cannot keep the unreadable file as %s (%s); it stays as it is and the change "
                 "holds for this run only\n",
                 platform::escaped_path(path_).c_str(), platform::escaped_path(kept).c_str(),
                 error.message().c_str());
    std::fflush(stderr);
    return false;
}

SettingsFile::WriteOutcome SettingsFile::write(std::string_view contents, const fs::path& temporary,
                                               Report report) {
    std::lock_guard hold(write_mutex_);
    WriteOutcome outcome;
    if (unreadable_ && !keep_unreadable(outcome)) return outcome;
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
    fs::path temporary = path_;
    temporary += ".tmp";
    return write(contents, temporary);
}

} // namespace zanth
