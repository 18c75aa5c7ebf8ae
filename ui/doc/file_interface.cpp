/*
 * Reads whole files from disk within a size limit, and resolves the relative names that documents
 * use.
 */
#include "ui/doc/file_interface.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace zanth::doc {

bool FileInterface::read_file(const std::string& path, std::string& out, std::string& error) {
    // Opened at the end so that tellg gives the size before any memory is reserved.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > max_file_size) {
        error = "larger than " + std::to_string(max_file_size) + " bytes";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(out.data(), size)) {
        error = "read failed";
        // A failed read leaves no partial content behind.
        out.clear();
        return false;
    }
    return true;
}

std::string join_path(const std::string& base, const std::string& href) {
    if (href.empty() || href[0] == '/') return href;
    // "ui/menu/main.css" with "a.png" gives "ui/menu/a.png"; a base without a slash leaves href as
    // it is.
    size_t slash = base.rfind('/');
    return slash == std::string::npos ? href : base.substr(0, slash + 1) + href;
}

} // namespace zanth::doc
