// Read access by name to the files of one mod package, whether it is a zip archive or a folder.
// Names are relative, with "/" between folder parts ("mod.json", "thumb.png"). Nothing throws: a
// missing, unreadable, damaged or oversized file reads as not found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::mods {

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The file's whole contents; `exists` tells whether it was found and read (a found empty file
    // gives an empty vector with `exists` set).
    virtual std::vector<std::uint8_t> read_file(const std::string& filepath, bool& exists) const = 0;
    virtual bool file_exists(const std::string& filepath) const = 0;
};

} // namespace vexil::mods
