/*
 * Opens or creates a file and tries to flock it without waiting; on success the descriptor is
 * deliberately left open, since closing it would drop the lock.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zanth::platform {

FileLockResult lock_file_for_process(const std::filesystem::path& path, int& error_number) {
    error_number = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_number = errno;
        return FileLockResult::failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return FileLockResult::held; // the descriptor stays open for the process's life
    // close may change errno, so the flock error is saved first. A busy lock leaves error_number
    // at 0.
    int saved = errno;
    ::close(fd);
    if (saved == EWOULDBLOCK) return FileLockResult::busy;
    error_number = saved;
    return FileLockResult::failed;
}

} // namespace zanth::platform
