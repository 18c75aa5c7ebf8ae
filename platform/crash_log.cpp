/*
 * Sends report text straight to descriptors with write(), so nothing waits in a process buffer
 * that a sudden exit would lose.
 */
#include "platform/crash_log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zanth::platform {

namespace {

void write_all(int fd, const char* text, size_t size) {
    while (size > 0) {
        // write() may accept only part of the text: the loop continues with the rest, retries
        // after an interruption and gives up silently on other errors.
        ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

CrashLog::CrashLog(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    do {
        fd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd_ < 0 && errno == EINTR);
}

CrashLog::~CrashLog() {
    if (fd_ >= 0) ::close(fd_);
}

void CrashLog::write_line(const char* text, size_t size) const {
    if (fd_ >= 0) write_all(fd_, text, size);
    write_all(STDERR_FILENO, text, size);
}

} // namespace zanth::platform
