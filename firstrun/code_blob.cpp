// Code blob assembly from the ROM's chunk table.
#include "firstrun/code_blob.h"

#include "firstrun/be32.h"
#include "firstrun/manifest.h"
#include "firstrun/whole_file.h"
#include "gamedata/byte_order.h"
#include "gamedata/erz.h"

#include <algorithm>
#include <xxhash.h>

namespace zanth::firstrun {

namespace {

constexpr uint32_t max_chunks = 64;
// Chunk i unpacks to prefix + i * 65536, so chunk 2 starts 131072 bytes after the prefix.
constexpr size_t chunk_stride = 65536;

// u8string gives char8_t elements, which std::string does not take directly; copying them one by
// one keeps the UTF-8 bytes.
std::string path_text(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

// Builds the blob as the ROM's first main_rom bytes unchanged, followed by main_size bytes filled
// from the unpacked chunks. The ROM must already be big-endian. A false return can leave blob
// partly filled.
bool extract_code_blob(const VersionInfo& edition, const uint8_t* rom_begin, const uint8_t* rom_end,
                       std::vector<uint8_t>& blob, std::string& error) {
    const size_t size = static_cast<size_t>(rom_end - rom_begin);
    const uint32_t prefix = edition.main_rom;
    const uint32_t table = edition.chunk_table;
    // Sized in 64 bits: a table offset near 4 GiB must not wrap past the check.
    if (size < uint64_t{table} + 8 || size < prefix) {
        error = "the ROM file is too short";
        return false;
    }
    blob.assign(rom_begin, rom_begin + prefix);
    // Zeros remain wherever the chunks do not reach, so equal ROMs give equal blobs and equal
    // digests.
    blob.resize(size_t{prefix} + edition.main_size, 0);

    const uint32_t count = load_be32(rom_begin + table);
    if (count == 0 || count > max_chunks) {
        error = "the ROM's chunk table is not what this version should have (count " + std::to_string(count) +
                ")";
        return false;
    }
    std::vector<uint8_t> chunk;
    for (uint32_t i = 0; i < count; ++i) {
        // The size test above covers only the first entry; later ones may lie past the end.
        const size_t entry = size_t{table} + 4 + 4 * size_t{i};
        if (entry + 4 > size) {
            error = "chunk " + std::to_string(i) + " lies outside the ROM";
            return false;
        }
        // Entries count from the table, not from the ROM's start: table 4096 with entry 32 gives
        // 4128. The 64-bit sum cannot wrap before it is compared with size.
        const uint64_t position = uint64_t{table} + load_be32(rom_begin + entry);
        if (position >= size) {
            error = "chunk " + std::to_string(i) + " lies outside the ROM";
            return false;
        }
        erz::Header header{};
        std::string decode_error;
        if (!erz::unpack(rom_begin + position, size - position, chunk, header, decode_error, true)) {
            error = "chunk " + std::to_string(i) + ": " + decode_error;
            return false;
        }
        const size_t destination = size_t{prefix} + size_t{i} * chunk_stride;
        // Compared before subtracting, since the unsigned difference would wrap. With prefix 4096
        // and main_size 100000, chunk 1 goes to 69632 and has room for 34464 bytes, so a full
        // 65536 is cut to that.
        const size_t room = blob.size() > destination ? blob.size() - destination : 0;
        const size_t take = std::min<size_t>(header.unpacked_size, room);
        std::copy_n(chunk.begin(), take, blob.begin() + static_cast<std::ptrdiff_t>(destination));
    }
    return true;
}

bool extract_code_blob_from_file(const VersionInfo& edition, const std::filesystem::path& rom_path,
                                 std::vector<uint8_t>& blob, std::string& error) {
    std::vector<uint8_t> rom;
    if (!read_file(rom_path, rom)) {
        error = "cannot read " + path_text(rom_path);
        return false;
    }
    // The digest must not depend on which byte order the player's dump has.
    if (const int mask = detect_byte_order(rom); mask > 0) to_big_endian(rom, mask);
    return extract_code_blob(edition, rom.data(), rom.data() + rom.size(), blob, error);
}

bool code_blob_hash(const VersionInfo& edition, const std::filesystem::path& rom_path, std::string& hex,
                    std::string& error) {
    std::vector<uint8_t> blob;
    if (!extract_code_blob_from_file(edition, rom_path, blob, error)) return false;
    // Covers the whole blob, raw prefix and zero fill included, and is formed the same way as the
    // digest build_worker compares with the recipe.
    hex = hex64(XXH3_64bits(blob.data(), blob.size()));
    return true;
}

bool dump_code_blob(const VersionInfo& edition, const std::filesystem::path& rom_path,
                    const std::filesystem::path& output_path, std::string& error) {
    std::vector<uint8_t> blob;
    // Extraction comes first, so a ROM that cannot be unpacked leaves output_path untouched.
    if (!extract_code_blob_from_file(edition, rom_path, blob, error)) return false;
    if (!write_file(output_path, blob.data(), blob.size())) {
        error = "cannot write " + path_text(output_path);
        return false;
    }
    return true;
}

} // namespace zanth::firstrun
