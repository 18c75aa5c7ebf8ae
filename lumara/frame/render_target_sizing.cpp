/*
 * Turns framebuffer sizes into target sizes. Both functions go through scaledSide, so they agree
 * on how a width rounds.
 */
#include "lumara/frame/render_target_sizing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lumara {

namespace {

long scaledSide(std::uint32_t side, float scale) {
    // The lower bound turns a zero side into 1.
    return std::clamp(std::lroundf(static_cast<float>(side) * scale), 1L, static_cast<long>(maxTargetSize));
}

} // namespace

ScaledTargetSize computeScaledTargetSize(std::uint32_t fbWidth, std::uint32_t fbHeight,
                                         const std::array<float, 4>& resolutionScale) {
    const long width = scaledSide(fbWidth, resolutionScale[0]);
    const long height = scaledSide(fbHeight, resolutionScale[1]);
    const long base = scaledSide(fbWidth, resolutionScale[1]);
    const long grid = std::max(std::lroundf(resolutionScale[1]), 1L);
    // Half the extra width lies on each side. For width 320 at scales 4 and 3: 1280 against 960
    // gives margin 160, and on a grid of 3 the misalignment is 2, since 162 divides by 3. The
    // outer modulo turns a full grid step into 0.
    const long margin = std::labs(width - base) / 2;
    ScaledTargetSize size;
    size.width = static_cast<std::uint32_t>(width);
    size.height = static_cast<std::uint32_t>(height);
    size.misalignment = static_cast<std::uint32_t>((grid - margin % grid) % grid);
    return size;
}

std::array<float, 4> adjustScaleToEvenWidth(std::uint32_t fbWidth,
                                            const std::array<float, 4>& resolutionScale) {
    std::array<float, 4> adjusted = resolutionScale;
    // Avoids the division by zero below.
    if (fbWidth == 0) {
        return adjusted;
    }
    const long scaled = scaledSide(fbWidth, resolutionScale[0]);
    // 320 at 1.003 rounds to 321, becomes 322 and gives 1.00625. The size limit is even, so adding
    // 1 cannot pass it.
    adjusted[0] = static_cast<float>(scaled + scaled % 2) / static_cast<float>(fbWidth);
    return adjusted;
}

} // namespace Lumara
