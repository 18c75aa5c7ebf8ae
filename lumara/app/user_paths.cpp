/*
 * Derives the program's file locations from one folder and creates that folder on request.
 * setFolder comes first, since createFolder works on the folder stored there.
 */
#include "lumara/app/user_paths.h"

#include "platform/folders.h"

#include <system_error>

namespace Lumara {

namespace fs = std::filesystem;

fs::path UserPaths::defaultFolder(std::string_view applicationId) {
    return zanth::platform::local_data_folder(applicationId);
}

void UserPaths::setFolder(const fs::path& path) {
    folder = path;
    // An empty folder is stored, but the paths derived earlier stay as they were.
    if (folder.empty()) return;
    gamesFolder = folder / "games";
    configurationFile = folder / "lumara.json";
    windowLayoutFile = folder / "lumara-imgui.ini";
    logFile = folder / "lumara.log";
}

bool UserPaths::createFolder() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    // A missing folder may also set the error code; it is the normal case for creation, so only
    // other failures throw.
    if (ec && status.type() != fs::file_type::not_found) throw fs::filesystem_error("status", folder, ec);
    if (fs::is_directory(status)) return true;
    const bool created = fs::create_directories(folder, ec);
    if (ec) throw fs::filesystem_error("create_directories", folder, ec);
    // True only when a directory was newly made, so false is not a failure.
    return created;
}

} // namespace Lumara
