// A file system over a folder tree: every regular file below the root, subfolders included. A path
// is taken below the root by its text: absolute paths and ".." segments that climb out of it name no
// file. Links are followed wherever they lead, as packs that share files by links need; what a link
// leads to outside the root is known under the path that reached it, and only a regular file reads.
// The listing is bounded, so that a folder made to be walked for ever (or a large folder given by
// mistake) costs little time and memory.
#pragma once

#include "lumara/app/file_system.h"

#include <filesystem>
#include <optional>
#include <unordered_map>

namespace Lumara {

// Bounds of a folder's listing. Past each, the listing says so once on standard error, naming the
// folder and the bound: deeper folders are not entered, longer paths are left out, and the listing
// ends after the last entry allowed.
struct FolderListingLimits {
    // Folders below the root that are entered: files lie at most this many folders deep.
    int depth = 32;
    // Files, folders and everything else seen in one listing.
    uint64_t entries = 1000000;
    // Bytes of a path relative to the root; longer paths are neither listed nor looked up.
    size_t pathLength = 1024;
};

class FileSystemDirectory : public FileSystem {
public:
    explicit FileSystemDirectory(const std::filesystem::path& root, const FolderListingLimits& limits = {});

    // Iteration raises std::filesystem::filesystem_error when the folder cannot be read.
    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    FileRead readWhole(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) override;
    FileRead readStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes) override;
    bool load(const std::string& path, uint8_t* destination, uint64_t capacity) override;
    uint64_t getSize(const std::string& path) override;
    // Raises std::filesystem::filesystem_error on an error other than a missing file.
    bool exists(const std::string& path) override;
    // The path relative to the root with links and dot segments resolved; the path itself, without
    // dot segments, where links lead out of the root; empty when nothing is there or the path's text
    // leaves the root.
    std::string makeCanonical(const std::string& path) override;
    // Each folder the paths name is looked at once, with one status query and one listing, so that a
    // database naming a million files costs about as many queries as it names folders; only links
    // are resolved one by one.
    std::vector<std::string> findFiles(const std::vector<std::string>& paths) override;

private:
    struct Folder;
    // What findFiles needs of one folder, given as root / its relative text.
    Folder lookAt(const std::filesystem::path& folder) const;

    // root / path with its dot segments removed, when it names a place below the root by its text.
    std::optional<std::filesystem::path> below(const std::string& path) const;
    // The resolved location of root / path when something is there, wherever links lead; nothing
    // otherwise. `error` holds a failure other than a missing file.
    std::optional<std::filesystem::path> resolve(const std::string& path, std::error_code& error) const;
    // The relative path of `resolved` when it lies below the root, else that of `reachedBy`, a place
    // below the root by its text whose links lead to `resolved`.
    std::string knownAs(const std::filesystem::path& resolved, const std::filesystem::path& reachedBy) const;

    std::filesystem::path root_;
    std::string shownRoot_; // the root as given, for messages
    FolderListingLimits limits_;
    FileSystemIterator end_;
};

} // namespace Lumara
