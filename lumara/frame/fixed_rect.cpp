#include "lumara/frame/fixed_rect.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

// A scaled pixel edge back in quarter pixels, held within the 32-bit range (NaN gives 0).
int32_t quarterPixels(double pixels) {
    const double quarters = pixels * 4.0;
    if (std::isnan(quarters)) return 0;
    return static_cast<int32_t>(std::clamp(quarters, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void FixedRect::merge(const FixedRect& other) {
    ulx = std::min(ulx, other.ulx);
    uly = std::min(uly, other.uly);
    lrx = std::max(lrx, other.lrx);
    lry = std::max(lry, other.lry);
}

FixedRect FixedRect::intersection(const FixedRect& other) const {
    if (isEmpty() || other.isEmpty()) return FixedRect();
    return FixedRect(std::max(ulx, other.ulx), std::max(uly, other.uly), std::min(lrx, other.lrx),
                     std::min(lry, other.lry));
}

bool FixedRect::contains(int32_t x, int32_t y) const {
    return !isEmpty() && ulx <= x && x <= lrx && uly <= y && y <= lry;
}

bool FixedRect::fullyContains(const FixedRect& other) const {
    return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
}

FixedRect FixedRect::scaled(float scaleX, float scaleY) const {
    // The products are taken in single precision, as the scales are; only the rounding is widened.
    return FixedRect(quarterPixels(std::floor(float(left(0)) * scaleX)),
                     quarterPixels(std::floor(float(top(0)) * scaleY)),
                     quarterPixels(std::ceil(float(right(1)) * scaleX)),
                     quarterPixels(std::ceil(float(bottom(1)) * scaleY)));
}

} // namespace Lumara
