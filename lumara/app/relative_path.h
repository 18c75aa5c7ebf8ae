// Whether a relative path read from a pack (an archive entry's name, a database's file path) stays
// inside the folder it is read from.
#pragma once

#include <string_view>

namespace Lumara {

// False for an empty path, a leading '/', a drive letter, a NUL byte or any ".." segment; the path's
// separators must already be '/'.
bool staysInsideFolder(std::string_view path);

} // namespace Lumara
