// The renderer's user folder and the fixed names of what it keeps there.
#pragma once

#include <filesystem>
#include <string_view>

namespace Lumara {

struct UserPaths {
    std::filesystem::path folder;
    std::filesystem::path gamesFolder;       // folder / "games"
    std::filesystem::path configurationFile; // folder / "lumara.json"
    std::filesystem::path windowLayoutFile;  // folder / "lumara-imgui.ini"
    std::filesystem::path logFile;           // folder / "lumara.log"

    // The user's local data folder joined with the id; empty when the user has none.
    static std::filesystem::path defaultFolder(std::string_view applicationId);

    // Stores the folder; a non-empty one also sets the four paths in it (an empty one leaves them).
    void setFolder(const std::filesystem::path& path);
    // True when the folder is a directory (not a link to one) or was created. Throws the
    // file-system error of "status" or "create_directories" when either fails.
    bool createFolder() const;
    bool isEmpty() const { return folder.empty(); }
};

} // namespace Lumara
