// A look at a PNG file's chunks before it is decoded: whether the file holds every chunk it claims
// and enough compressed data for the image its header names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumara {

// True when the PNG in bytes is whole: a header chunk first, every chunk inside the file, an image
// data chunk, and image data that could inflate to the rows the header names (the decoder reserves
// memory by what the file claims, so a file of a few bytes could otherwise take gigabytes).
bool pngChunksFit(const uint8_t* bytes, size_t size);

} // namespace Lumara
