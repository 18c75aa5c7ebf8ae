#include "gamedata/byte_order.h"
#include "gamedata/rom_identity.h"
#include "gamedata/sha1.h"

#include <xxhash.h>

#include <cstring>
#include <fstream>
#include <system_error>

namespace zanth {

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
    to_big_endian(image, mask);
    id.rom_xxh3 = XXH3_64bits(image.data(), image.size());
    sha1_hex(image, id.sha1);

    id.header_name = header_name(image.data() + 0x20);
    std::memcpy(id.game_code, image.data() + 0x3B, 4);
    id.revision = image[0x3F];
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
    return id;
}

RomIdentity identify_rom(const std::filesystem::path& path, EditionTable table) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || std::filesystem::is_directory(status)) return {};
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};

    if (size > max_rom_file_size) {
        RomIdentity id;
        id.readable = true;
        return id;
    }
    std::vector<uint8_t> image(size);
    file.read(reinterpret_cast<char*>(image.data()), std::streamsize(size));
    if (file.bad() || uint64_t(file.gcount()) != size) return {};
    return identify_image(image, table);
}

std::string_view region_name(const RomIdentity& identity) {
    return region_name(identity.game_code[3]);
}

} // namespace zanth
