// Which texture in guest memory a tile samples, traced back through the task's loads.
#pragma once

#include "diag/dl_trace_task.h"

namespace zanth::dltrace {

// False when no load filled the tile's TMEM address or the tile is 1,024 texels or more a side.
bool resolve_tile_texture(const TaskTrace& trace, std::uint32_t tile, TextureDesc& out);

// The texel index of (s, t) in the texture, with the swapped-row XOR of odd rows when it has them.
inline std::uint32_t texel_row_xor(const TextureDesc& texture, std::uint32_t t) {
    return (texture.odd_rows && (t & 1)) ? 4u : 0u;
}

} // namespace zanth::dltrace
