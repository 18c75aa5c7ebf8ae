#include "gamedata/byte_order.h"
#include "gamedata/rom_identity.h"
#include "gamedata/sha1.h"

#define XXH_STATIC_LINKING_ONLY // the hashing state lives on the stack
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace zanth {

namespace {

// Both digests of the big-endian image, taken in one pass: each piece of the dump is turned into its
// big-endian order and hashed while it is still in the cache.
class DumpDigest {
public:
    explicit DumpDigest(int mask) : mask_(mask) {
        XXH3_INITSTATE(&xxh3_);
        XXH3_64bits_reset(&xxh3_);
    }

    // `bytes` holds whole 4-byte groups of the dump.
    void add(std::span<uint8_t> bytes) {
        to_big_endian(bytes, mask_);
        XXH3_64bits_update(&xxh3_, bytes.data(), bytes.size());
        sha1_.update(bytes);
    }

    void finish(RomIdentity& id) {
        id.rom_xxh3 = XXH3_64bits_digest(&xxh3_);
        sha1_.finish_hex(id.sha1);
    }

private:
    int mask_;
    XXH3_state_t xxh3_;
    Sha1 sha1_;
};

constexpr size_t piece_size = 1 << 20;

// The header fields of the big-endian image's first 64 bytes, and the rows they match.
void identify_header(const uint8_t* header, RomIdentity& id, EditionTable table) {
    id.header_name = header_name(header + 0x20);
    std::memcpy(id.game_code, header + 0x3B, 4);
    id.revision = header[0x3F];
    const std::string_view prefix = shared_name_prefix(table);
    id.same_game = prefix.size() == 9 && id.header_name.starts_with(prefix);

    for (const VersionInfo& row : table) {
        // A row whose digest is not known yet (0) never matches by digest.
        if (row.rom_xxh3 != 0 && row.rom_xxh3 == id.rom_xxh3) id.by_digest = &row;
        if (id.by_header == nullptr && id.header_name.size() == 20 && id.header_name == row.header_name &&
            std::memcmp(id.game_code, row.game_code, 4) == 0 && id.revision == row.revision) {
            id.by_header = &row;
        }
    }
}

// Reads up to `piece.size()` bytes; fewer only at the end of the file.
size_t read_piece(std::ifstream& file, std::span<uint8_t> piece) {
    file.read(reinterpret_cast<char*>(piece.data()), std::streamsize(piece.size()));
    return file.bad() ? 0 : size_t(file.gcount());
}

} // namespace

std::string header_name(const uint8_t* name_field) {
    size_t length = 20;
    while (length > 0 && (name_field[length - 1] == ' ' || name_field[length - 1] == '\0')) --length;
    return std::string(reinterpret_cast<const char*>(name_field), length);
}

RomIdentity identify_image(std::vector<uint8_t>& image, EditionTable table) {
    RomIdentity id;
    id.readable = true;
    if (image.size() < 64) return id;
    const int mask = detect_byte_order(image);
    if (mask < 0) return id;

    id.is_rom = true;
    image.resize((image.size() + 3) / 4 * 4, 0);
    DumpDigest digest(mask);
    for (size_t at = 0; at < image.size(); at += piece_size)
        digest.add(std::span<uint8_t>(image.data() + at, std::min(piece_size, image.size() - at)));
    digest.finish(id);
    identify_header(image.data(), id, table);
    return id;
}

// The file is read piece by piece and never held whole: reading it once is all identification costs.
RomIdentity identify_rom(const std::filesystem::path& path, EditionTable table) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || std::filesystem::is_directory(status)) return {};
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};

    RomIdentity id;
    id.readable = true;
    if (size > max_rom_file_size) return id;

    std::vector<uint8_t> piece(piece_size);
    size_t got = read_piece(file, piece);
    if (file.bad()) return {};
    if (got < 64) return size == got ? id : RomIdentity{};
    const int mask = detect_byte_order(std::span<const uint8_t>(piece.data(), got));
    if (mask < 0) return id;

    id.is_rom = true;
    DumpDigest digest(mask);
    uint8_t header[64];
    uint64_t total = 0;
    bool first = true;
    while (got > 0) {
        total += got;
        // Only the last piece can end inside a group: it is padded with zero bytes as the image is.
        const size_t whole = (got + 3) / 4 * 4;
        std::fill(piece.begin() + std::ptrdiff_t(got), piece.begin() + std::ptrdiff_t(whole), 0);
        digest.add(std::span<uint8_t>(piece.data(), whole));
        if (first) std::memcpy(header, piece.data(), sizeof header);
        first = false;
        if (got < piece.size()) break;
        got = read_piece(file, piece);
        if (file.bad()) return {};
    }
    // A file that changed its size while it was read is not the file that was asked about.
    if (total != size) return {};
    digest.finish(id);
    identify_header(header, id, table);
    return id;
}

std::string_view region_name(const RomIdentity& identity) {
    return region_name(identity.game_code[3]);
}

} // namespace zanth
