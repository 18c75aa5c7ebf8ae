/*
 * Works out the size and pixel type of the console's shown image from the video registers and
 * converts that image from console memory to RGBA. The other functions decide whether a frame is
 * due for a dump, build its file name and measure its brightness. None of them keeps state between
 * calls.
 */
#include "gfx/vi_frame.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace zanth::capture {

namespace {

constexpr std::uint32_t rdram_mask_16 = 0x7FFFFE;
constexpr std::uint32_t rdram_mask_32 = 0x7FFFFC;
constexpr std::uint32_t default_lines = 240;
constexpr std::uint32_t max_height = 1024;
constexpr std::uint32_t scaled_limit = 0x100000;

// A 5-bit channel widened to 0..255.
std::uint32_t widen5(std::uint32_t v) {
    // Scales by 255/31 in fixed point: 31 gives 255, 16 gives 131 and 1 gives 8.
    return (v * 2156535u) >> 18;
}

std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255};
    // Copying bytes fixes the order in memory as R, G, B, A whatever the host's byte order.
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

} // namespace

bool ViFrameLayout::dumpable() const {
    return width >= 64 && width <= 1024 && (type == 2 || type == 3) && height != 0;
}

ViFrameLayout vi_frame_layout(const drovik::ViRegisters& registers) {
    ViFrameLayout layout;
    layout.width = registers.width & 0xFFF;
    layout.type = registers.status & 3;
    const std::uint32_t start = (registers.v_start >> 16) & 0x3FF;
    const std::uint32_t end = registers.v_start & 0x3FF;
    // The register counts half lines, hence the shift: start 37 and end 511 give 237 lines. An
    // empty or reversed range falls back to 240.
    const std::uint32_t lines = start < end ? (end - start) >> 1 : default_lines;
    const std::uint32_t scale = registers.y_scale & 0xFFF;
    if (scale == 0) {
        layout.height = lines;
    } else {
        // The scale has 10 fraction bits, so 1024 means 1.0 and 240 lines stay 240. The limit is
        // 1024 << 10, which caps the height at 1024; the largest product, 511 * 4095, fits in 32
        // bits.
        layout.height = lines * scale < scaled_limit ? (lines * scale) >> 10 : max_height;
    }
    return layout;
}

void convert_native(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t width,
                    std::uint32_t height, std::uint32_t bytes_per_pixel, std::vector<std::uint32_t>& out) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::uint32_t>(i);
        if (bytes_per_pixel == 2) {
            std::uint16_t value;
            // The mask drops the segment bits and wraps at 8 MiB. Memory is held as host-order
            // 32-bit words, so the two halves of each word are swapped: pixel 0 at 0x80200000 is
            // read from offset 0x200002. Whole words below need no swap.
            std::memcpy(&value, rdram + (((address + 2 * step) & rdram_mask_16) ^ 2u), sizeof value);
            out[i] = rgba(widen5((value >> 11) & 31), widen5((value >> 6) & 31), widen5((value >> 1) & 31));
        } else {
            std::uint32_t value;
            std::memcpy(&value, rdram + ((address + 4 * step) & rdram_mask_32), sizeof value);
            out[i] = rgba(value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF);
        }
    }
}

bool vi_dump_due(std::uint64_t frame, std::int32_t every, std::string_view frames) {
    // Testing `every` first avoids a division by zero; with any positive interval frame 0 is due.
    if (every >= 1 && frame % static_cast<std::uint64_t>(every) == 0) return true;
    while (!frames.empty()) {
        const std::size_t comma = frames.find(',');
        const std::string_view item = frames.substr(0, comma);
        std::uint64_t number = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
        // The whole item must be a number: in "5,12" both match their frames, while an empty item,
        // "12a" or " 12" is passed over.
        if (error == std::errc() && end == item.data() + item.size() && number == frame) return true;
        if (comma == std::string_view::npos) break;
        frames.remove_prefix(comma + 1);
    }
    return false;
}

std::string vi_frame_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height,
                               std::uint32_t origin) {
    char text[96];
    // Frame 42 at 320x240 from 0x80200000 becomes lumara_frame000042_320x240_200000.png.
    std::snprintf(text, sizeof text, "lumara_frame%06llu_%ux%u_%06X.png", static_cast<unsigned long long>(frame),
                  width, height, origin & 0xFFFFFF);
    return text;
}

double mean_level(const std::vector<std::uint32_t>& pixels) {
    if (pixels.empty()) return 0.0;
    std::uint64_t sum = 0;
    for (std::uint32_t pixel : pixels) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &pixel, sizeof bytes);
        // Alpha is left out, so a single pure red pixel averages 255 / 3 = 85.
        sum += std::uint64_t{bytes[0]} + bytes[1] + bytes[2];
    }
    return static_cast<double>(sum) / (3.0 * static_cast<double>(pixels.size()));
}

} // namespace zanth::capture
