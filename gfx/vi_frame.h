// The frame the video interface shows, read straight from guest memory: its size from the VI
// registers and its pixels at the VI origin, for frame dumps and the console's "shot".
#pragma once

#include "runtime/vi_registers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::capture {

// The shown image as the registers describe it.
struct ViFrameLayout {
    std::uint32_t width = 0;  // width register & 0xFFF
    std::uint32_t height = 0; // lines from the vertical start, times the Y scale
    std::uint32_t type = 0;   // status & 3: 2 is 16-bit colour, 3 is 32-bit

    // 64 to 1024 pixels wide, 16- or 32-bit, at least one line.
    bool dumpable() const;
    std::uint32_t bytes_per_pixel() const { return type == 3 ? 4 : 2; }
};

ViFrameLayout vi_frame_layout(const drovik::ViRegisters& registers);

// The `width` x `height` image stored row after row from the physical `address` of the console's
// 8 MiB, as RGBA pixels (bytes R, G, B, A in memory order, alpha 255). A 16-bit pixel holds R, G and
// B in five bits each from bit 11 down, each widened to 0..255; a 32-bit pixel holds R, G, B from
// bit 24 down. Addresses wrap within the 8 MiB, so any origin reads guest memory only.
void convert_native(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t width,
                    std::uint32_t height, std::uint32_t bytes_per_pixel, std::vector<std::uint32_t>& out);

// Whether the options dump the frame counted as `frame` (from 0): every `every`-th frame when `every` is at
// least 1, and each frame of the comma-separated decimal list `frames` (other items name no frame).
bool vi_dump_due(std::uint64_t frame, std::int32_t every, std::string_view frames);

// The file name of a frame dumped for the options: frame, size and the VI origin's 24 bits.
std::string vi_frame_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height,
                               std::uint32_t origin);

// The average of R, G and B over all pixels, 0 to 255; 0 for no pixels.
double mean_level(const std::vector<std::uint32_t>& pixels);

} // namespace zanth::capture
