// One rule for the text settings files of the settings folder ("general.cfg", "graphics.cfg",
// "controls.cfg", "cheats.cfg"): what counts as a file that can be read, the line that names a file that
// cannot be read, and replacing a file without ever losing one that could not be read or held what its
// reader could not take.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zanth {

// A settings file larger than this is no file of ours.
inline constexpr std::size_t settings_file_max_size = 1 << 20;

// The lines of a settings text, without their line feeds; a last line without one counts too.
std::vector<std::string_view> settings_lines(std::string_view text);

class SettingsFile {
public:
    enum class Found { missing, unreadable, text };

    // What a write did: the step that failed, if one did, with the system's error.
    struct WriteOutcome {
        enum class Step { none, keep, write, rename };
        Step failed = Step::none;
        std::error_code error;
        bool written() const { return failed == Step::none; }
    };

    // Whether write names a failed write or rename itself, or leaves that to its caller.
    enum class Report { here, by_caller };

    // Takes the file at `path` and forgets what an earlier read found. Before any other thread uses it.
    void reset(std::filesystem::path path);
    // Empty before reset.
    const std::filesystem::path& path() const { return path_; }

    // Reads the file into `text`. A file that stands there but is not a regular file, cannot be read
    // or holds more than settings_file_max_size bytes is not read: one line on standard error names it,
    // says why and that `instead` ("the default bindings") is used, and the file is left as it is until
    // the next write keeps it (see write). Nothing there, or a read that failed, leaves `text` empty.
    // Every line of a file that is read reaches its reader as it stands, whatever its bytes.
    Found read(std::string& text, std::string_view instead);

    // Has the next write keep the file as it stands now before replacing it, as it keeps a file that
    // could not be read; `why` ("holds lines that were not read") says why in the write's line. For a
    // rewrite the player did not ask for, of a file holding what its reader could not take.
    void keep_before_replacing(std::string why);

    // Replaces the file with `contents` through `temporary` (by default the path with ".tmp"). A file
    // that read found unreadable, or that keep_before_replacing named, is first kept under
    // "<name>.damaged.bak" (or ".damaged.2.bak" and so
    // on: an earlier one is never replaced), with a line on standard output; when it cannot be kept,
    // nothing is written and one line on standard error says so. A failed write or rename leaves the
    // file as it was and removes the temporary file; with Report::here one line on standard error
    // names the file. Any thread.
    WriteOutcome write(std::string_view contents, const std::filesystem::path& temporary,
                       Report report = Report::here);
    WriteOutcome write(std::string_view contents);

private:
    // Keeps the file before it is replaced. False when it stays unkept.
    bool keep_before_write(WriteOutcome& outcome);

    std::filesystem::path path_;
    std::mutex write_mutex_;  // serialises writes, and guards `keep_reason_` while they run
    std::string keep_reason_; // why the next write keeps the file first; empty when it need not
};

} // namespace zanth
