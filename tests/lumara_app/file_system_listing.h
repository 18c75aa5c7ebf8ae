// Every path a renderer file system lists, as a set, for the file system tests.
#pragma once

#include "lumara/app/file_system.h"

#include <set>
#include <string>

namespace file_system_test {

inline std::set<std::string> listing(Lumara::FileSystem& fileSystem) {
    std::set<std::string> names;
    for (auto it = fileSystem.begin(); !Lumara::sameFileSystemPosition(it, fileSystem.end()); it->advance()) {
        names.insert(it->path());
    }
    return names;
}

} // namespace file_system_test
