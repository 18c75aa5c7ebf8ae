#include "lumara/app/file_system_directory.h"

#include "platform/utf8.h"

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

// `target` relative to `root` when it lies inside it (both resolved); nothing otherwise.
std::optional<fs::path> relativeInside(const fs::path& target, const fs::path& root) {
    fs::path relative = target.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative;
}

class Iterator : public FileSystemIteratorImplementation {
public:
    Iterator() = default;
    explicit Iterator(const fs::path& root) : root_(root), walk_(root) { settle(); }

    const std::string& path() const override { return path_; }
    void advance() override {
        walk_.increment(throwing_);
        check();
        settle();
    }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return walk_ == static_cast<const Iterator&>(other).walk_;
    }

private:
    void check() {
        if (throwing_) {
            throw fs::filesystem_error("cannot list the folder", root_, throwing_);
        }
    }

    // Moves on to the first regular file inside the root whose path is UTF-8, or to the end.
    void settle() {
        for (; walk_ != fs::recursive_directory_iterator(); walk_.increment(throwing_), check()) {
            if (!walk_->is_regular_file()) {
                continue;
            }
            const fs::path resolved = fs::weakly_canonical(walk_->path());
            const std::optional<fs::path> relative = relativeInside(resolved, root_);
            if (relative && zanth::platform::is_valid_utf8(relative->native())) {
                path_ = relative->native();
                return;
            }
        }
    }

    fs::path root_;
    fs::recursive_directory_iterator walk_;
    std::string path_;
    std::error_code throwing_;
};

} // namespace

FileSystemDirectory::FileSystemDirectory(const fs::path& root)
    : root_(resolvedRoot(root)), end_(std::make_shared<Iterator>()) {}

FileSystemIterator FileSystemDirectory::begin() {
    return std::make_shared<Iterator>(root_);
}

FileSystemIterator FileSystemDirectory::end() {
    return end_;
}

std::optional<fs::path> FileSystemDirectory::inside(const std::string& path, std::error_code& error) const {
    if (path.empty() || !zanth::platform::is_valid_utf8(path)) {
        return std::nullopt;
    }
    const fs::path relative(path);
    if (relative.is_absolute()) {
        return std::nullopt;
    }
    fs::path resolved = fs::weakly_canonical(root_ / relative, error);
    if (error || !relativeInside(resolved, root_)) {
        return std::nullopt;
    }
    return resolved;
}

bool FileSystemDirectory::load(const std::string& path, uint8_t* destination, uint64_t capacity) {
    std::error_code error;
    const std::optional<fs::path> file = inside(path, error);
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
    const std::optional<fs::path> file = inside(path, error);
    if (!file) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size(*file, error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) {
    std::error_code error;
    const std::optional<fs::path> file = inside(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("cannot resolve the path", root_ / path, error);
    }
    if (!file) {
        return false;
    }
    const bool found = fs::exists(*file, error);
    if (error) {
        throw fs::filesystem_error("cannot test the path", *file, error);
    }
    return found;
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) {
    std::error_code error;
    const std::optional<fs::path> file = inside(path, error);
    if (!file || !fs::exists(*file, error)) {
        return {};
    }
    return file->lexically_relative(root_).native();
}

} // namespace Lumara
