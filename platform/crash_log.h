// The crash report's output: lines appended to the crash log and copied to standard error,
// through plain descriptors so that a signal handler may write them.
#pragma once

#include <cstddef>

namespace zanth::platform {

class CrashLog {
public:
    // Opens `path` for appending, creating it when missing. A null path, or a file that does not
    // open, leaves only standard error.
    explicit CrashLog(const char* path);
    ~CrashLog();
    CrashLog(const CrashLog&) = delete;
    CrashLog& operator=(const CrashLog&) = delete;

    bool file_open() const { return fd_ >= 0; }

    // Writes the whole text to the file (when open) and to standard error.
    void write_line(const char* text, size_t size) const;

private:
    int fd_ = -1;
};

} // namespace zanth::platform
