/*
 * Turns the outcome of reading a package file into text for the player or log, where an empty
 * string means no problem.
 */
#include "mods/mod_file_handle.h"
#include "mods/package_file_limit.h"

namespace vexil::mods {

std::string package_file_problem(const std::string& filepath, PackageFileRead outcome) {
    switch (outcome) {
    case PackageFileRead::Ok:
        return {};
    case PackageFileRead::Missing:
        return filepath + " is missing";
    case PackageFileRead::Damaged:
        return filepath + " is damaged";
    case PackageFileRead::TooLarge:
        // The limit is in bytes; shifting right by 20 gives whole MiB, so 16 * 1024 * 1024 prints
        // as 16.
        return filepath + " is larger than the " + std::to_string(package_file_limit(filepath) >> 20) +
               " MiB it may hold";
    case PackageFileRead::Unsupported:
        return filepath + " is encrypted or compressed in a way this program cannot read";
    case PackageFileRead::Unreadable:
        break;
    }
    return filepath + " cannot be read";
}

} // namespace vexil::mods
