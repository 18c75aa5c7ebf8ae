// Copying a file so that its destination always holds either its old or its new content.
#pragma once

#include <filesystem>

namespace vexil {

// Reads `from` whole and puts it in place of `to` through a temporary file and a rename. False, with
// `to` untouched, when `from` cannot be read or `to` cannot be replaced.
bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace vexil
