// The choices a texture pack's database makes: how entries without a path find their file, how a
// replacement file is loaded, and the texel shift it is sampled with.
#pragma once

#include <cstdint>

namespace Lumara {

// Entries without a path find their file by its name: Lumara by the text before the name's first
// '.', Rice by the text between its first '#' and its last '_'.
enum class ReplacementAutoPath : uint32_t {
    Lumara = 0,
    Rice = 1,
};

// Preload: loaded with the pack and kept. Stream: loaded in the background when first needed, a
// low-mip stand-in shown meanwhile. Stall: loaded on the texture thread when first needed. Auto:
// left to the database's defaults and filters.
enum class ReplacementOperation : uint32_t {
    Preload = 0,
    Stream = 1,
    Stall = 2,
    Auto = 3,
};

enum class ReplacementShift : uint32_t {
    None = 0,
    Half = 1,
    Auto = 2,
};

} // namespace Lumara
