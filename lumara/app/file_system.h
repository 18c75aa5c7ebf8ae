// A read-only file system over relative UTF-8 paths: what texture packs are read through, whether
// they are folders or zip archives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Lumara {

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // Valid until the next advance.
    virtual const std::string& path() const = 0;
    virtual void advance() = 0;
    // Only ever called with an implementation of the same kind.
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

using FileSystemIterator = std::shared_ptr<FileSystemIteratorImplementation>;

inline bool sameFileSystemPosition(const FileSystemIterator& a, const FileSystemIterator& b) {
    return a->equals(*b);
}

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A caller walks from begin until sameFileSystemPosition(it, end()), reading it->path().
    virtual FileSystemIterator begin() = 0;
    virtual FileSystemIterator end() = 0;
    // Reads the file into the first bytes of `destination`; false when it is missing or unreadable.
    virtual bool load(const std::string& path, uint8_t* destination, uint64_t capacity) = 0;
    // 0 when the file is missing.
    virtual uint64_t getSize(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The form under which the file system lists the file; empty when it has none.
    virtual std::string makeCanonical(const std::string& path) = 0;
};

} // namespace Lumara
