#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zanth::platform {

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        std::fprintf(stderr, "open for %s failed with error %d.\n", path.c_str(), errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        std::fprintf(stderr, "fstat failed with error %d.\n", errno);
        close();
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "fstat failed with error %d.\n", EINVAL);
        close();
        return false;
    }
    // mmap refuses a length of 0 (EINVAL), so an empty file fails here.
    void* view = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        std::fprintf(stderr, "mmap failed with error %d.\n", errno);
        close();
        return false;
    }
    view_ = view;
    size_ = static_cast<std::int64_t>(status.st_size);
    return true;
}

void MappedFile::close() {
    if (view_ != nullptr) {
        ::munmap(view_, static_cast<std::size_t>(size_));
        view_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = 0;
}

} // namespace zanth::platform
