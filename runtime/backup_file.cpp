#include "runtime/backup_file.h"

#include "runtime/file_copy.h"

#include "platform/utf8.h"

namespace vexil {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

std::ifstream open_input_file_with_backup(const fs::path& path, std::ios::openmode mode) {
    std::error_code error;
    // A folder opens as a stream on this system but reads nothing; it is no file to read from.
    if (fs::is_regular_file(path, error)) {
        std::ifstream file(path, mode | std::ios::in);
        if (file.good()) return file;
    }
    return open_input_backup_file(path, mode);
}

std::ifstream open_input_backup_file(const fs::path& path, std::ios::openmode mode) {
    return std::ifstream(with_suffix(path, ".bak"), mode | std::ios::in);
}

std::ofstream open_output_file_with_backup(const fs::path& path, std::ios::openmode mode) {
    return std::ofstream(with_suffix(path, ".temp"), mode | std::ios::out | std::ios::trunc);
}

bool finalize_output_file_with_backup(const fs::path& path, std::string* failure) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Only a file is worth keeping; anything else standing at the path makes the rename below fail.
    const fs::path backup = with_suffix(path, ".bak");
    if (!error && fs::is_regular_file(status) && !copy_file_replacing(path, backup)) {
        if (failure)
            *failure = "keeping the file there as " + zanth::platform::escaped_path(backup) + " failed";
        return false;
    }
    fs::rename(with_suffix(path, ".temp"), path, error);
    if (error && failure) *failure = "replacing it failed: " + error.message();
    return !error;
}

} // namespace vexil
