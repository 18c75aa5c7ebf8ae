// One pass over an archive entry's path, eight bytes at a time: its hash for the zip file system's
// lookup, and whether the path is plainly safe to list as it stands, so that the careful checks run
// only for the few paths that need them.
#pragma once

#include <cstdint>
#include <string_view>

namespace Lumara {

struct ZipPathScan {
    uint64_t hash = 0;
    // Not empty, no leading '/', no drive letter, no '\\', no NUL and no "..": such a path stays
    // inside its folder with '/' as its only separator. False says only that the path needs a closer
    // look.
    bool plain = false;
};

ZipPathScan scanZipPath(std::string_view path);

} // namespace Lumara
