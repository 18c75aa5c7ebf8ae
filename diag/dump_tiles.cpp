/*
 * Works backwards from a tile to the guest image that was loaded at its TMEM address. The load
 * record supplies the memory side (address and row length) and the tile the sampling side (format,
 * size and extent), so data loaded as one texel size can be read as another.
 */
#include "diag/dump_tiles.h"

#include "diag/dump_texels.h"

namespace zanth::dltrace {

namespace {

constexpr std::int64_t max_tile_span = 4096; // in 10.2 fixed point: 1,024 texels

} // namespace

bool resolve_tile_texture(const TaskTrace& trace, std::uint32_t tile_index, TextureDesc& out) {
    const TileDesc& tile = trace.tiles[tile_index & 7];
    const auto found = trace.loads.find(tile.tmem);
    if (found == trace.loads.end()) return false;
    const LoadRecord& load = found->second;
    const std::int64_t span_s = std::int64_t{tile.lrs} - tile.uls;
    const std::int64_t span_t = std::int64_t{tile.lrt} - tile.ult;
    // Rejecting these spans bounds both sides to 1..1024; `out` stays untouched on failure.
    if (span_s < 0 || span_t < 0 || span_s >= max_tile_span || span_t >= max_tile_span) return false;

    TextureDesc texture;
    texture.format = tile.format;
    texture.size = tile.size;
    // Tile corners are inclusive quarter texels: 0 to 124 gives 124 / 4 + 1 = 32.
    texture.width = static_cast<std::uint32_t>(span_s / 4 + 1);
    texture.height = static_cast<std::uint32_t>(span_t / 4 + 1);
    const auto tile_bits = static_cast<std::uint32_t>(bits_per_texel(tile.size));
    if (load.block) {
        // A tile line counts 64-bit words, so 8 lines of 16-bit texels give a stride of 32.
        texture.stride = tile.line != 0 ? tile.line * 64 / tile_bits : texture.width;
        texture.address = load.image_address;
        texture.odd_rows = load.dxt == 0 && span_t >= 4 && tile.size != size_32;
    } else {
        const auto image_bits = static_cast<std::uint32_t>(bits_per_texel(load.size));
        texture.stride = image_bits * load.width / tile_bits;
        texture.address = ((load.ult / 4) * load.width + load.uls / 4) * image_bits / 8 + load.image_address;
    }
    if (tile.format == format_ci) {
        // A 4-bit tile picks one of the 16-entry palettes, 32 bytes each: palette 3 starts 96
        // bytes in.
        texture.palette = trace.tlut_address + (tile.size == size_4 ? tile.palette * 32 : 0);
    }
    out = texture;
    return true;
}

} // namespace zanth::dltrace
