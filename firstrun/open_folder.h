// Opens a folder in the desktop's file manager ("Open log folder" and similar buttons).
#pragma once

#include <filesystem>

namespace zanth::ui {

// Under a window script only says what it would open; a failure is reported on stderr.
void open_folder(const std::filesystem::path& folder);

} // namespace zanth::ui
