// Read access by name to the files of one mod package, whether it is a zip archive or a folder.
// Names are relative, with "/" between folder parts ("mod.json", "thumb.png"). Nothing throws: a
// missing, unreadable, damaged or oversized file reads as not found, with the reason when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::mods {

// How the read of one file of a package went.
enum class PackageFileRead {
    Ok,
    Missing,     // no such file (a folder of that name counts as none)
    Damaged,     // a zip entry whose data does not decode to its declared size and CRC-32
    TooLarge,    // over the limit for its kind of file (package_file_limit)
    Unsupported, // a zip entry that is encrypted or stored with a method this reader lacks
    Unreadable,  // there, but not a regular file or not readable
};

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The file's whole contents; `outcome` tells whether it was read or why not. Empty unless read.
    virtual std::vector<std::uint8_t> read_file(const std::string& filepath,
                                                PackageFileRead& outcome) const = 0;
    // The same for callers that only ask whether it was read (a found empty file gives an empty vector
    // with `exists` set).
    std::vector<std::uint8_t> read_file(const std::string& filepath, bool& exists) const {
        PackageFileRead outcome = PackageFileRead::Missing;
        std::vector<std::uint8_t> contents = read_file(filepath, outcome);
        exists = outcome == PackageFileRead::Ok;
        return contents;
    }
    virtual bool file_exists(const std::string& filepath) const = 0;
};

// What went wrong with a file that did not read, for the player: "mod.json is damaged".
std::string package_file_problem(const std::string& filepath, PackageFileRead outcome);

} // namespace vexil::mods
