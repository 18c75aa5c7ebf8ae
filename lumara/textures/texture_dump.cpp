/*
 * Works out and writes the files of one texture dump. dumpTexture lets a hash through once, picks
 * the recorded load behind the tile's TMEM word and, for paletted textures, the one behind its
 * palette. The range functions turn the coordinates of those loads into byte ranges of guest
 * memory, cut to its size, and the JSON functions describe the loads and the tile. An empty range
 * leaves out its bytes and their description together.
 */
#include "lumara/textures/texture_dump.h"

#include "lumara/app/renderer_json.h"
#include "lumara/textures/texture_manager.h"
#include "lumara/textures/tmem_hash.h"
#include "platform/files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace Lumara {

namespace {

constexpr uint32_t tlutRGBA16 = 0x8000;
constexpr uint32_t tlutIA16 = 0xC000;
// The first word of TMEM's upper half: 256 of the 512 eight-byte words.
constexpr uint32_t paletteWord = 256;

const char* loadOperationTypeName(uint32_t type) {
    switch (type) {
    case LoadOperation::Block:
        return "Block";
    case LoadOperation::TLUT:
        return "TLUT";
    default:
        return "Tile";
    }
}

const char* tlutFormatName(uint32_t tlut) {
    switch (tlut) {
    case tlutRGBA16:
        return "RGBA16";
    case tlutIA16:
        return "IA16";
    default:
        return "None";
    }
}

// The range cut to guest memory: the recorded addresses are the game's and need not lie within it.
DumpRange withinRDRAM(uint32_t start, uint32_t length, uint32_t rdramSize) {
    // Testing start first keeps rdramSize - start from wrapping. With 0x400000 bytes of memory, a
    // start of 0x3FFFF0 and a length of 64 are cut to 16 bytes.
    if (start >= rdramSize) return {};
    return {start, std::min(length, rdramSize - start)};
}

std::string jsonText(const nlohmann::json& object) {
    return object.dump(4) + "\n";
}

void writeFile(const std::filesystem::path& path, const void* bytes, size_t size) {
    // Skipped when it cannot be written; the next file is still tried.
    zanth::platform::replace_file(path, std::string_view(static_cast<const char*>(bytes), size));
}

} // namespace

std::string textureDumpBaseName(uint64_t hash) {
    // Room for 16 hex digits, ".v", up to ten version digits and the terminator, 29 bytes in all.
    char name[40];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".v%u", hash, tmemHashCurrentVersion);
    return name;
}

DumpRange textureSourceRange(const LoadOperation& load, const TileDescriptor& tile, uint16_t width,
                             uint16_t height, uint32_t rdramSize) {
    const TextureImage& image = load.texture;
    const TileDescriptor& loaded = load.tile;
    const uint32_t imageSiz = image.siz & 3;
    // A texel has 4 << siz bits, hence the shift down by one: 64 texels make 32 bytes at siz 0 and
    // 128 bytes at siz 2.
    uint32_t rowBytes = (uint32_t{image.width} << imageSiz) >> 1;
    const uint32_t firstTexel = ((uint32_t{loaded.uls} >> 2) << imageSiz) >> 1;
    uint32_t start = image.address;
    uint32_t loadLength = 0;
    switch (load.type) {
    case LoadOperation::Tile:
        // Tile coordinates are 10.2 fixed point. With 128-byte rows of 16-bit texels, ult 32 is
        // row 8 and uls 16 is texel 4, so the start lies 8 * 128 + 8 = 1032 bytes in.
        start = image.address + (uint32_t{loaded.ult} >> 2) * rowBytes + firstTexel;
        // The last row is included: ult 32 and lrt 92 are rows 8 to 23, 16 rows or 2048 bytes.
        loadLength = ((uint32_t{loaded.lrt} >> 2) - (uint32_t{loaded.ult} >> 2) + 1) * rowBytes;
        break;
    case LoadOperation::Block: {
        // A block load's coordinates are the command's sl, tl, sh and dxt, not 10.2 fixed point.
        start = image.address + uint32_t{loaded.ult} * rowBytes + firstTexel;
        // An eight-byte word holds 16 texels at siz 0 and 4 at siz 2, so the shift is 4 or 2. The
        // clamp keeps the subtraction from wrapping.
        const uint32_t shift = 4 - std::min<uint32_t>(loaded.siz, 4);
        // Counts whole words, the last included: texels 0 to 1023 at siz 2 give 255 * 8 + 8 = 2048
        // bytes.
        loadLength = ((uint32_t{loaded.lrs} - uint32_t{loaded.uls}) >> shift) * 8 + 8;
        // The tile's line counts eight-byte words, and its rows can be longer than those of the
        // image the block was loaded from.
        rowBytes = std::max(rowBytes, uint32_t{tile.line} * 8);
        break;
    }
    default:
        break;
    }
    const uint32_t sampledRowBytes = (uint32_t{width} << (tile.siz & 3)) >> 1;
    // The larger estimate wins: a 2048-byte load sampled as 32 rows of 128 bytes is dumped as 4096
    // bytes.
    const uint32_t length = std::max(loadLength, std::max(sampledRowBytes, rowBytes) * height);
    return withinRDRAM(start, length, rdramSize);
}

uint32_t paletteLoadWord(const TileDescriptor& tile) {
    // Each 4-bit bank takes 16 words: palette 3 starts at 256 + 48 = 304, and palette 15 at 496,
    // still within the 512 recorded loads.
    return tile.siz == 0 ? paletteWord + (tile.palette & 15u) * 16 : paletteWord;
}

DumpRange paletteSourceRange(const LoadOperation& load, uint32_t rdramSize) {
    const TextureImage& image = load.texture;
    const TileDescriptor& loaded = load.tile;
    const uint32_t imageSiz = image.siz & 3;
    // The same 10.2 conversion as for textures: uls 64 is texel 16, which at siz 2 lies 32 bytes
    // in.
    const uint32_t start = image.address + (((uint32_t{loaded.uls} >> 2) << imageSiz) >> 1);
    const uint32_t rowBytes = (uint32_t{image.width} << imageSiz) >> 1;
    const uint32_t length = ((uint32_t{loaded.lrt} >> 2) - (uint32_t{loaded.ult} >> 2)) * rowBytes +
                            ((uint32_t{loaded.lrs} >> 2) - (uint32_t{loaded.uls} >> 2)) * 8 + 8;
    return withinRDRAM(start, length, rdramSize);
}

std::string loadDescriptionJSON(const LoadOperation& load) {
    nlohmann::json object;
    object["texture"] = load.texture;
    object["tile"] = load.tile;
    object["type"] = loadOperationTypeName(load.type);
    return jsonText(object);
}

std::string tileDescriptionJSON(const TileDescriptor& tile, uint16_t width, uint16_t height, uint32_t tlut) {
    nlohmann::json object;
    object["height"] = height;
    object["tile"] = tile;
    object["tlut"] = tlutFormatName(tlut);
    object["width"] = width;
    return jsonText(object);
}

// Needs a non-null dump folder; the callers check source.dumping() first. The hash is marked
// before anything is written, so a file that failed is not tried again until startDumping clears
// the set.
void TextureManager::dumpTexture(uint64_t hash, const TextureSource& source, const TileDescriptor& tile,
                                 uint16_t width, uint16_t height, uint32_t tlut) {
    if (!dumpedHashes.insert(hash).second) return;
    const std::filesystem::path& folder = *source.dumpFolder;
    const std::string base = textureDumpBaseName(hash);
    writeFile(folder / (base + ".tmem"), source.tmem, TextureSource::tmemSize);

    // The remainder keeps the index inside the table, which has one entry per TMEM word.
    const LoadOperation& load = source.loadsByTMEMAddress[tile.tmem % TextureSource::tmemWordCount];
    const DumpRange texture = textureSourceRange(load, tile, width, height, source.rdramSize);
    if (texture.length != 0) {
        writeFile(folder / (base + ".rice.rdram"), source.rdram + texture.start, texture.length);
        const std::string json = loadDescriptionJSON(load);
        writeFile(folder / (base + ".rice.json"), json.data(), json.size());
    }

    if (tlut != 0) {
        const LoadOperation& paletteLoad = source.loadsByTMEMAddress[paletteLoadWord(tile)];
        const DumpRange palette = paletteSourceRange(paletteLoad, source.rdramSize);
        if (palette.length != 0) {
            writeFile(folder / (base + ".rice.palette.rdram"), source.rdram + palette.start, palette.length);
            const std::string json = loadDescriptionJSON(paletteLoad);
            writeFile(folder / (base + ".rice.palette.json"), json.data(), json.size());
        }
    }

    // Written whatever the ranges above gave, since it needs no guest memory.
    const std::string json = tileDescriptionJSON(tile, width, height, tlut);
    writeFile(folder / (base + ".tile.json"), json.data(), json.size());
}

} // namespace Lumara
