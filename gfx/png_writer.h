// PNG files of frames and dumps: 8-bit RGBA images, rows top to bottom.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth::dump {

// Encodes `width` x `height` pixels (each four bytes R, G, B, A in memory order) and writes them to
// the UTF-8 path through a ".tmp" file that is renamed over it, so that no reader ever sees half an
// image. False, with nothing left behind, when the size is empty, the pixels are too few, or the file
// cannot be written.
bool write_png_file(const std::string& path, const std::uint32_t* pixels, int width, int height);

bool write_png(const std::filesystem::path& path, const std::vector<std::uint32_t>& pixels, int width,
               int height);

// For a process about to end without unwinding: lets the images being written be renamed into place
// and holds every later write back for good, so that no ".tmp" file outlives the process.
void close_writes();

} // namespace zanth::dump
