/*
 * Wraps POSIX file calls and reports a failed call through the return value. replace_file writes a
 * complete temporary through open_file and then renames it over the target.
 */
#include "host/platform/files.h"

#include "host/platform/utf8.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zanth::platform {

std::FILE* open_file(const std::filesystem::path& path, std::string_view mode) {
    // The copy gives fopen the terminating null that a string_view need not have.
    const std::string mode_text(mode.substr(0, 15));
    return std::fopen(path.c_str(), mode_text.c_str());
}

std::FILE* open_file_utf8(std::string_view path, std::string_view mode) {
    if (!is_valid_utf8(path)) return nullptr;
    return open_file(path_from_utf8(path), mode);
}

bool replace_file(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = open_file(temporary, "wb");
    if (!file) return false;
    bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // The call stands left of && so that it runs even after an earlier failure; the file is thus
    // closed on every path.
    written = std::fflush(file) == 0 && written;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool create_private_folder(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    std::filesystem::path folder = path.lexically_normal();
    // "saves/" has no file name, so its parent path "saves" is the folder to make.
    if (!folder.has_filename()) folder = folder.parent_path(); // a trailing separator
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        std::filesystem::create_directories(parent, error);
        if (error) return false;
    }
    // Only this last folder is made with mode 0700. One that exists already passes and keeps its
    // mode.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error.assign(errno, std::generic_category());
        return false;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the kind is checked here.
    if (!std::filesystem::is_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

} // namespace zanth::platform
