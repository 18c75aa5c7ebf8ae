/*
 * Reads a whole ROM file and answers each failure with an empty vector, so callers test only for
 * emptiness; a file of zero bytes looks the same to them.
 */
#include "runtime/rom_file.h"

#include <fstream>

namespace vexil {

std::vector<std::uint8_t> read_rom_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    const std::uint64_t size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, so the limit also bounds memory use.
    if (error || size > zanth::max_rom_file_size) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::vector<std::uint8_t> bytes(size);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // Catches a file that shrank or failed after its size was taken.
    if (static_cast<std::uint64_t>(file.gcount()) != size) return {};
    return bytes;
}

} // namespace vexil
