/*
 * Serves byte ranges from a file descriptor or a borrowed memory block, with a negative `fd_`
 * meaning memory. Either open call sets `size_`, against which read() and view() check the range
 * first. view() hands out memory directly and sends file ranges through read().
 */
#include "zip/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace zanth::zip {

ByteSource::~ByteSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

OpenStatus ByteSource::open_file(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return OpenStatus::FileError;
    }
    struct stat status {};
    // `fd_` is not set yet, so the destructor would not close a refused descriptor.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return OpenStatus::FileError;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    return OpenStatus::Ok;
}

void ByteSource::open_memory(std::span<const std::uint8_t> bytes) {
    memory_ = bytes.data();
    size_ = bytes.size();
}

bool ByteSource::read(std::uint64_t offset, std::uint8_t* destination, std::size_t length) const {
    if (!holds(offset, length)) {
        return false;
    }
    // memcpy must not get a null pointer even for zero bytes, and an empty source may have one.
    if (length == 0) {
        return true;
    }
    if (fd_ < 0) {
        std::memcpy(destination, memory_ + offset, length);
        return true;
    }
    while (length > 0) {
        // pread may return fewer bytes than asked: 60 of 100 leave 40 to read at offset + 60.
        const ssize_t got = ::pread(fd_, destination, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false; // an error, or the file was cut short since it was opened
        }
        destination += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

const std::uint8_t* ByteSource::view(std::uint64_t offset, std::size_t length,
                                     ReadBuffer& scratch) const {
    if (!holds(offset, length)) {
        return nullptr;
    }
    if (fd_ < 0) {
        return memory_ + offset;
    }
    try {
        // Not shrunk here, so `scratch` can be longer than `length`; the result lasts until
        // `scratch` is next resized or overwritten.
        if (scratch.size() < length) {
            scratch.resize(length);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return read(offset, scratch.data(), length) ? scratch.data() : nullptr;
}

} // namespace zanth::zip
