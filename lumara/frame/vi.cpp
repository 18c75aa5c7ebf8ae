/*
 * Reads the raw register words by masking bit fields and derives the shown image's address, size,
 * scales, offsets and gamma from them. The methods are const and keep no derived state, so a
 * result follows the registers as they stand at the call. The size is built on the scale factors,
 * and it and the visibility test both reject a zero scale field first.
 */
#include "lumara/frame/vi.h"

#include <cmath>
#include <cstring>

namespace Lumara {

namespace {

constexpr uint32_t serrateBit = 1u << 6;
constexpr uint32_t gammaBit = 1u << 3;

float scaleFactor(uint32_t scale) {
    const uint32_t field = scale & 0xFFF;
    // A field of 0x400 gives 1.0 and 0x200 gives 2.0.
    return field == 0 ? 0.0f : 1024.0f / static_cast<float>(field);
}

float offset(uint32_t scale) {
    return static_cast<float>((scale >> 16) & 0xFFF) / 1024.0f;
}

bool scalesSet(const VI& vi) {
    return (vi.xScale & 0xFFF) != 0 && (vi.yScale & 0xFFF) != 0;
}

} // namespace

bool VI::visible() const {
    return (status & 3) != 0 && ((hStart >> 16) & 0x3FF) != 0 && scalesSet(*this);
}

uint8_t VI::pixelSizeCode() const {
    static constexpr uint8_t codes[4] = {0, 0, 2, 3};
    return codes[status & 3];
}

uint32_t VI::framebufferAddress() const {
    const uint8_t size = pixelSizeCode();
    if (size < 2) return origin;
    // The width counts pixels and the shift makes bytes: 320 pixels are 640 bytes at code 2 and
    // 1280 at code 3.
    uint32_t line = width << (size - 1);
    if ((status & serrateBit) != 0 && (vCurrent & 1) != 0) line *= 2;
    return origin < line ? origin : origin - line;
}

VI::Size VI::screenSize() const {
    if (!scalesSet(*this)) return {};
    uint32_t w = width;
    const float fullWidth = static_cast<float>(width);
    if ((status & serrateBit) != 0) {
        const float hSpan = static_cast<float>(int32_t(hStart & 0x3FF) - int32_t((hStart >> 16) & 0x3FF));
        // Halves the width when a line scans clearly less than it: with width 640, a span of 640
        // and a factor of 2, 341.3 > 320, so 320 is shown.
        if (fullWidth / 1.875f > hSpan / xScaleFactor()) w >>= 1;
    }
    const float vSpan = static_cast<float>(int32_t(vStart & 0x3FF) - int32_t((vStart >> 16) & 0x3FF));
    const float ratio = fullWidth == 0.0f ? 0.0f : static_cast<float>(w) / fullWidth;
    const float h = vSpan / (ratio * 2.0f * yScaleFactor());
    // A zero width and negative spans show nothing.
    if (w == 0 || !std::isfinite(h) || h < 0.5f) return {};
    // A height of 237 becomes 239 / 4 = 59.75, rounded to 60, so 240.
    return {w, static_cast<uint32_t>(std::lroundf((std::lroundf(h) + 2) * 0.25f) * 4)};
}

float VI::xScaleFactor() const {
    return scaleFactor(xScale);
}

float VI::yScaleFactor() const {
    return scaleFactor(yScale);
}

float VI::xOffset() const {
    return offset(xScale);
}

float VI::yOffset() const {
    return offset(yScale);
}

float VI::gamma() const {
    return (status & gammaBit) != 0 ? 1.0f / 2.2f : 1.0f;
}

bool VI::sameDisplayMode(const VI& other) const {
    return width == other.width && (hStart & 0x03FF03FF) == (other.hStart & 0x03FF03FF) &&
           (vStart & 0x03FF03FF) == (other.vStart & 0x03FF03FF) &&
           (xScale & 0x0FFF0FFF) == (other.xScale & 0x0FFF0FFF) &&
           (yScale & 0x0FFF0FFF) == (other.yScale & 0x0FFF0FFF);
}

bool VI::differs(const VI& other) const {
    // All fields are 32-bit words without padding, so comparing bytes compares exactly the
    // registers.
    return std::memcmp(this, &other, sizeof(VI)) != 0;
}

} // namespace Lumara
