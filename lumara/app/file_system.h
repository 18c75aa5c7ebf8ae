// A read-only file system over relative UTF-8 paths: what texture packs are read through, whether
// they are folders or zip archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumara {

// What reading a whole file found.
enum class FileRead {
    Ok,
    Missing,
    OutsideRoot,    // the path names no place below the file system's root
    NotRegularFile, // a folder, a device, a pipe
    TooLarge,       // more bytes than the caller takes
    Damaged,        // an archive entry that does not decode to what its record says
    Failed,         // the system could not read it
};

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
    // Replaces `bytes` with the whole file when it is a regular file of at most `maxSize` bytes; leaves
    // them empty and says why otherwise.
    virtual FileRead readWhole(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) = 0;
    // Replaces `bytes` with the first `count` bytes of the file (all of it when it is shorter) when it
    // is a regular file, reading no more of it than they need; leaves them empty and says why
    // otherwise. For a caller that tells files apart by how they begin.
    virtual FileRead readStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes) = 0;
    // 0 when the file is missing.
    virtual uint64_t getSize(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The form under which the file system lists the file; empty when it has none.
    virtual std::string makeCanonical(const std::string& path) = 0;
    // For each path, its canonical form when a file exists under that form, else empty: what
    // makeCanonical and exists give one path at a time, for a caller with many paths. Raises what
    // exists raises.
    virtual std::vector<std::string> findFiles(const std::vector<std::string>& paths);
};

} // namespace Lumara
