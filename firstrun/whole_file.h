// Whole-file reads and writes shared by the first-run code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth::firstrun {

// Reads the whole file in binary. False when it cannot be opened or read (out is
// then untouched); an empty file gives an empty vector.
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& out);

// The whole content as text; empty when the file cannot be opened.
std::string read_text_file(const std::filesystem::path& path);

// Writes the bytes under a temporary name beside the file and renames it into place,
// so that a failed write never leaves a half-written file. True when every byte was
// written.
bool write_file(const std::filesystem::path& path, const void* data, size_t length);

} // namespace zanth::firstrun
