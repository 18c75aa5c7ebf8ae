#include "lumara/app/file_system_directory.h"

#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace Lumara {

namespace fs = std::filesystem;

namespace {

// The resolved root, so that relative paths and containment are measured against one form.
fs::path resolvedRoot(const fs::path& root) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(root, error);
    return error ? fs::absolute(root, error) : resolved;
}

// Failures of a status query that only say that nothing is at the path.
bool nothingThere(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::filename_too_long || error == std::errc::too_many_symbolic_link_levels;
}

// `resolved` (absolute, without dot segments) relative to `root` when it lies below it. Text only:
// the root was resolved once, so containment costs no query per path.
std::optional<std::string> relativeBelow(const std::string& resolved, const std::string& root) {
    const bool rootEndsWithSeparator = !root.empty() && root.back() == fs::path::preferred_separator;
    const size_t skip = rootEndsWithSeparator ? root.size() : root.size() + 1;
    if (resolved.size() <= skip || resolved.compare(0, root.size(), root) != 0 ||
        (!rootEndsWithSeparator && resolved[root.size()] != fs::path::preferred_separator)) {
        return std::nullopt;
    }
    return resolved.substr(skip);
}

// A relative path in its normal form: no empty, "." or ".." segment, and no NUL.
bool isNormalRelative(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return false;
    }
    for (size_t start = 0; start <= path.size();) {
        const size_t slash = std::min(path.find(fs::path::preferred_separator, start), path.size());
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

class Iterator : public FileSystemIteratorImplementation {
public:
    Iterator() = default;
    Iterator(const fs::path& root, const std::string& shownRoot, const FolderListingLimits& limits)
        : root_(root), shownRoot_(shownRoot), limits_(limits), walk_(root) {
        settle();
    }

    const std::string& path() const override { return path_; }
    void advance() override {
        step();
        settle();
    }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return walk_ == static_cast<const Iterator&>(other).walk_;
    }

private:
    enum Bound { Depth, PathLength, Entries, BoundCount };

    void step() {
        std::error_code error;
        walk_.increment(error);
        if (error) {
            throw fs::filesystem_error("cannot list the folder", root_, error);
        }
    }

    // Once per listing and bound, so that a player learns why files are missing from the pack.
    void report(Bound bound) {
        if (reported_[bound]) return;
        reported_[bound] = true;
        const char* root = shownRoot_.c_str();
        if (bound == Depth) {
            std::fprintf(stderr, "%s: files more than %d folders deep are not read.\n", root, limits_.depth);
        } else if (bound == PathLength) {
            std::fprintf(stderr, "%s: files whose path is longer than %zu bytes are not read.\n", root,
                         limits_.pathLength);
        } else {
            std::fprintf(stderr, "%s: only the first %llu files and folders are read.\n", root,
                         static_cast<unsigned long long>(limits_.entries));
        }
    }

    // How a link listed as `listed` is listed: by the path of the regular file it leads to when that
    // lies inside the root, else by its own; nothing when it leads to no regular file.
    std::optional<std::string> linkedFile(const fs::path& link, std::string&& listed) const {
        std::error_code error;
        const fs::path target = fs::canonical(link, error);
        if (error || !fs::is_regular_file(target, error)) {
            return std::nullopt;
        }
        return relativeBelow(target.native(), root_.native()).value_or(std::move(listed));
    }

    // Moves on to the next regular file below the root, or reached through a link there, whose path is
    // UTF-8 and within the bounds, or to the end. Only links cost a query of their own: the listing
    // gives every other entry's type. Links to folders are not entered, so no link makes the walk
    // go round.
    void settle() {
        for (; walk_ != fs::recursive_directory_iterator(); step()) {
            if (++seen_ > limits_.entries) {
                report(Entries);
                walk_ = fs::recursive_directory_iterator();
                return;
            }
            const fs::directory_entry& entry = *walk_;
            std::optional<std::string> listed = relativeBelow(entry.path().native(), root_.native());
            if (!listed) {
                continue;
            }
            if (listed->size() > limits_.pathLength) {
                report(PathLength);
                walk_.disable_recursion_pending();
                continue;
            }
            if (entry.is_symlink()) {
                listed = linkedFile(entry.path(), std::move(*listed));
            } else if (entry.is_directory()) {
                if (walk_.depth() >= limits_.depth) {
                    report(Depth);
                    walk_.disable_recursion_pending();
                }
                continue;
            } else if (!entry.is_regular_file()) {
                continue;
            }
            if (listed && listed->size() <= limits_.pathLength && zanth::platform::is_valid_utf8(*listed)) {
                path_ = std::move(*listed);
                return;
            }
        }
    }

    fs::path root_;
    std::string shownRoot_;
    FolderListingLimits limits_;
    fs::recursive_directory_iterator walk_;
    std::string path_;
    uint64_t seen_ = 0;
    bool reported_[BoundCount] = {};
};

} // namespace

FileSystemDirectory::FileSystemDirectory(const fs::path& root, const FolderListingLimits& limits)
    : root_(resolvedRoot(root)), shownRoot_(zanth::platform::escaped_path(root)), limits_(limits),
      end_(std::make_shared<Iterator>()) {}

FileSystemIterator FileSystemDirectory::begin() {
    return std::make_shared<Iterator>(root_, shownRoot_, limits_);
}

FileSystemIterator FileSystemDirectory::end() {
    return end_;
}

std::optional<fs::path> FileSystemDirectory::below(const std::string& path) const {
    if (path.empty() || path.size() > limits_.pathLength || path.find('\0') != std::string::npos ||
        !zanth::platform::is_valid_utf8(path)) {
        return std::nullopt;
    }
    const fs::path relative = fs::path(path).lexically_normal();
    if (relative.empty() || relative.has_root_path() || relative == "." || *relative.begin() == "..") {
        return std::nullopt;
    }
    return root_ / relative;
}

std::optional<fs::path> FileSystemDirectory::resolve(const std::string& path, std::error_code& error) const {
    const std::optional<fs::path> full = below(path);
    if (!full) {
        return std::nullopt;
    }
    // One query finds most paths that a database names but the pack lacks; only what is there is
    // resolved, links and all.
    const fs::file_status status = fs::status(*full, error);
    fs::path resolved;
    if (status.type() != fs::file_type::not_found && !error) {
        resolved = fs::canonical(*full, error);
    }
    if (error) {
        if (nothingThere(error)) error.clear();
        return std::nullopt;
    }
    return resolved;
}

std::string FileSystemDirectory::knownAs(const fs::path& resolved, const fs::path& reachedBy) const {
    std::optional<std::string> relative = relativeBelow(resolved.native(), root_.native());
    if (!relative) {
        relative = relativeBelow(reachedBy.native(), root_.native());
    }
    return relative.value_or(std::string());
}

FileRead FileSystemDirectory::readWhole(const std::string& path, uint64_t maxSize,
                                        std::vector<uint8_t>& bytes) {
    bytes.clear();
    const std::optional<fs::path> full = below(path);
    if (!full) {
        return path.empty() ? FileRead::Missing : FileRead::OutsideRoot;
    }
    std::error_code error;
    const fs::file_status status = fs::status(*full, error);
    if (error) {
        return nothingThere(error) ? FileRead::Missing : FileRead::Failed;
    }
    if (!fs::is_regular_file(status)) {
        return FileRead::NotRegularFile;
    }
    const std::uintmax_t size = fs::file_size(*full, error);
    if (error) {
        return FileRead::Failed;
    }
    if (size > maxSize) {
        return FileRead::TooLarge;
    }
    return zanth::platform::read_regular_file(*full, size_t(maxSize), bytes) ? FileRead::Ok
                                                                             : FileRead::Failed;
}

FileRead FileSystemDirectory::readStart(const std::string& path, size_t count, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const std::optional<fs::path> full = below(path);
    if (!full) {
        return path.empty() ? FileRead::Missing : FileRead::OutsideRoot;
    }
    std::error_code error;
    switch (zanth::platform::read_regular_file_start(*full, count, bytes, error)) {
    case zanth::platform::ReadFailure::none:
        return FileRead::Ok;
    case zanth::platform::ReadFailure::missing:
        return FileRead::Missing;
    case zanth::platform::ReadFailure::folder:
    case zanth::platform::ReadFailure::not_regular:
        return FileRead::NotRegularFile;
    default:
        return nothingThere(error) ? FileRead::Missing : FileRead::Failed;
    }
}

bool FileSystemDirectory::load(const std::string& path, uint8_t* destination, uint64_t capacity) {
    std::error_code error;
    const std::optional<fs::path> file = resolve(path, error);
    if (!file || !fs::is_regular_file(*file, error)) {
        return false;
    }
    std::ifstream stream(*file, std::ios::binary);
    if (!stream.is_open()) {
        return false;
    }
    stream.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(capacity));
    // A file shorter than the capacity still counts as read.
    return !stream.bad();
}

uint64_t FileSystemDirectory::getSize(const std::string& path) {
    std::error_code error;
    const std::optional<fs::path> file = resolve(path, error);
    if (!file) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size(*file, error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) {
    std::error_code error;
    const bool found = resolve(path, error).has_value();
    if (error) {
        throw fs::filesystem_error("cannot resolve the path", root_ / path, error);
    }
    return found;
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) {
    std::error_code error;
    const std::optional<fs::path> file = resolve(path, error);
    if (!file) {
        return {};
    }
    return knownAs(*file, *below(path));
}

struct FileSystemDirectory::Folder {
    // Lookups by a part of a path's text, without a copy of it.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    template <typename Value>
    using ByText = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

    enum Kind { Missing, Listed, Unlisted } kind = Missing; // Unlisted: asked after one path at a time
    std::string relative;                                   // with a final separator; empty for the root
    ByText<bool> entries;                                   // by name; true for a link
};

FileSystemDirectory::Folder FileSystemDirectory::lookAt(const fs::path& folder) const {
    Folder result;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error || !fs::is_directory(status)) {
        // Another failure is for the one-path questions to raise.
        result.kind = error && !nothingThere(error) ? Folder::Unlisted : Folder::Missing;
        return result;
    }
    const fs::path resolved = fs::canonical(folder, error);
    if (error) {
        result.kind = Folder::Unlisted;
        return result;
    }
    if (resolved != root_) {
        result.relative = knownAs(resolved, folder) + char(fs::path::preferred_separator);
    }
    // A folder that cannot be listed, or holds more than a listing takes, is asked after path by path.
    result.kind = Folder::Unlisted;
    uint64_t seen = 0;
    for (fs::directory_iterator it(resolved, error), end; !error && it != end; it.increment(error)) {
        if (++seen > limits_.entries) {
            result.entries.clear();
            return result;
        }
        result.entries.emplace(it->path().filename().native(), it->is_symlink());
    }
    if (error) {
        result.entries.clear();
        return result;
    }
    result.kind = Folder::Listed;
    return result;
}

std::vector<std::string> FileSystemDirectory::findFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> found(paths.size());
    Folder::ByText<Folder> folders;
    const auto one = [this](const std::string& path) {
        std::string canonical = makeCanonical(path);
        return !canonical.empty() && exists(canonical) ? canonical : std::string();
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        // Most paths are in their normal form; the few others are asked after one at a time.
        const std::string_view relative = paths[i];
        if (relative.size() > limits_.pathLength || !isNormalRelative(relative) ||
            !zanth::platform::is_valid_utf8(relative)) {
            found[i] = one(paths[i]);
            continue;
        }
        const size_t slash = relative.rfind(fs::path::preferred_separator);
        const std::string_view folderText =
            slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
        const std::string_view name = relative.substr(slash + 1);
        auto place = folders.find(folderText);
        if (place == folders.end()) {
            place =
                folders.emplace(folderText, lookAt(folderText.empty() ? root_ : root_ / folderText)).first;
        }
        const Folder& folder = place->second;
        if (folder.kind == Folder::Unlisted) {
            found[i] = one(paths[i]);
            continue;
        }
        const auto entry = folder.entries.find(name);
        if (entry == folder.entries.end()) {
            continue;
        }
        // A link is resolved on its own, to learn the name of what it leads to.
        found[i] = entry->second ? one(paths[i]) : folder.relative + entry->first;
    }
    return found;
}

} // namespace Lumara
