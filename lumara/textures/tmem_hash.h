// The 64-bit identity of a texture in texture memory: XXH3 over the TMEM bytes its tile samples, the
// palette entries they reach and the parameters that change how they read. Versioned, so that
// replacement packs keyed by an older version still find their textures; version 5 is current.
#pragma once

#include "lumara/frame/load_operation.h"

#include <cstddef>
#include <cstdint>

namespace Lumara {

inline constexpr uint32_t tmemHashCurrentVersion = 5;
// The bytes of texture memory.
inline constexpr std::size_t tmemSize = 4096;

// tmem points to the 4,096 bytes of texture memory; width and height count by their low 16 bits;
// tlut 0 means the texels are colours, any other value that they index a palette.
uint64_t hashTMEM(const uint8_t* tmem, const TileDescriptor& tile, uint32_t width, uint32_t height,
                  uint32_t tlut, uint32_t version);

} // namespace Lumara
