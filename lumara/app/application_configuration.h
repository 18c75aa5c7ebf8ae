// How the host asks the renderer application to find its user folder and whether it keeps a
// configuration file there.
#pragma once

#include <filesystem>
#include <string>

namespace Lumara {

struct ApplicationConfiguration {
    std::string appId = "lumara";     // names the user folder
    std::filesystem::path userPath;   // used when useDefaultUserPath is false
    bool useDefaultUserPath = true;   // the per-user data folder joined with appId
    bool useConfigurationFile = true; // read and write the user configuration there
};

} // namespace Lumara
