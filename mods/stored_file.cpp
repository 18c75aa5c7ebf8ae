#include "mods/stored_file.h"

#include "platform/utf8.h"
#include "runtime/backup_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace vexil::mods {

namespace {

// Why the last system call failed, as the stream that made it does not say.
std::string last_error() {
    return errno != 0 ? std::generic_category().message(errno) : std::string("an error of the stream");
}

// The text under the temporary name, whole, or why not.
std::string write_temporary(const std::filesystem::path& path, std::string_view text) {
    errno = 0;
    std::ofstream out = open_output_file_with_backup(path);
    if (out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
    }
    if (out) return {};
    return "writing " + zanth::platform::escaped_path(with_suffix(path, ".temp")) +
           " failed: " + last_error();
}

} // namespace

bool replace_stored_file(const std::filesystem::path& path, std::string_view text) {
    std::string failure = write_temporary(path, text);
    if (failure.empty() && finalize_output_file_with_backup(path, &failure)) return true;
    // What stands at the temporary name is a copy that never took the file's place (or a link the
    // copy was written through); a folder there is not ours to remove.
    const std::filesystem::path temporary = with_suffix(path, ".temp");
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(temporary, ignored))) {
        std::filesystem::remove(temporary, ignored);
    }
    std::fprintf(stderr, "[zanth] mods: %s was not written (%s); the file stays as it was\n",
                 zanth::platform::escaped_path(path).c_str(), failure.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace vexil::mods
