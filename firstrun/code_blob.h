// The code blob: the start of the ROM with the packed main code image replaced by its
// decoded bytes. The build hashes it, compares it with the recipe and translates it.
#pragma once

#include "gamedata/version_info.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth::firstrun {

// Assembles the blob from a big-endian ROM image using the edition's layout.
bool extract_code_blob(const VersionInfo& edition, const uint8_t* rom_begin, const uint8_t* rom_end,
                       std::vector<uint8_t>& blob, std::string& error);

// Reads a ROM file, brings a byte-swapped (.v64) or little-endian (.n64) dump into
// big-endian order, and assembles the blob.
bool extract_code_blob_from_file(const VersionInfo& edition, const std::filesystem::path& rom_path,
                                 std::vector<uint8_t>& blob, std::string& error);

// hex64 of the blob's XXH3-64.
bool code_blob_hash(const VersionInfo& edition, const std::filesystem::path& rom_path, std::string& hex,
                    std::string& error);

// Writes the blob to output_path.
bool dump_code_blob(const VersionInfo& edition, const std::filesystem::path& rom_path,
                    const std::filesystem::path& output_path, std::string& error);

} // namespace zanth::firstrun
