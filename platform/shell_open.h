// Hands a file or folder to the desktop's default handler (a file browser for a folder).
#pragma once

#include <filesystem>

namespace zanth::platform {

// Starts `xdg-open` with the path as its one argument and does not wait for it. True when
// it started; what the handler then does is not reported back.
bool shell_open(const std::filesystem::path& path);

} // namespace zanth::platform
