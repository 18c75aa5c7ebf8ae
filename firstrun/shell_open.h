// Opens a folder or file with the desktop's default handler ("Open log folder").
#pragma once

#include <filesystem>

namespace zanth::firstrun {

// True when the desktop's handler was started; the caller reports a failure itself.
bool shell_open(const std::filesystem::path& path);

} // namespace zanth::firstrun
