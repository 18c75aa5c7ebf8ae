// A file system over a folder tree: every regular file below the root, subfolders included. Paths
// never lead out of the root: ".." segments, absolute paths and links to places outside it are
// treated as missing files.
#pragma once

#include "lumara/app/file_system.h"

#include <filesystem>
#include <optional>

namespace Lumara {

class FileSystemDirectory : public FileSystem {
public:
    explicit FileSystemDirectory(const std::filesystem::path& root);

    // Iteration raises std::filesystem::filesystem_error when the folder cannot be read.
    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, uint8_t* destination, uint64_t capacity) override;
    uint64_t getSize(const std::string& path) override;
    // Raises std::filesystem::filesystem_error on an error other than a missing file.
    bool exists(const std::string& path) override;
    // The path relative to the root with links and dot segments resolved; empty when the file does
    // not exist or lies outside the root.
    std::string makeCanonical(const std::string& path) override;

private:
    // The resolved location of root / path when it lies inside the root; nothing otherwise.
    std::optional<std::filesystem::path> inside(const std::string& path, std::error_code& error) const;

    std::filesystem::path root_;
    FileSystemIterator end_;
};

} // namespace Lumara
