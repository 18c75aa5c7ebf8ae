// XXH3-64 (no seed) of a whole file, read in pieces so that large libraries cost no memory.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zanth::firstrun {

struct FileDigest {
    uint64_t xxh3 = 0;
    uint64_t size = 0;
};

// False when the file cannot be opened or read to its end; the digest is then that of no bytes.
bool digest_file(const std::filesystem::path& path, FileDigest& digest);

} // namespace zanth::firstrun
