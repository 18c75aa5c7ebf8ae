// A read-only memory view of a whole regular file, kept until the object is destroyed. Each failed
// step prints one line on standard error naming the call that failed and its error number.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zanth::platform {

class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path) { open(path); }
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file; a file of zero bytes cannot be mapped and fails like any other.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return view_ != nullptr; }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_); }
    std::int64_t size() const { return size_; }

private:
    void close();

    int fd_ = -1;
    void* view_ = nullptr;
    std::int64_t size_ = 0;
};

} // namespace zanth::platform
