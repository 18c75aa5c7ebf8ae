/*
 * Holds the limits of the settings and the rules for choosing an API and a sample count. Reading
 * does not apply the limits, so validate has to run before the fields can be relied on to be in
 * range. Resolving Automatic is a separate step that leaves the stored setting alone.
 */
#include "lumara/app/user_configuration.h"

#include <algorithm>
#include <array>

namespace Lumara {

namespace {

// Clamps an enumeration read from anywhere (a developer window may write any number).
template <typename Enum> void clampEnum(Enum& value, std::int32_t low, std::int32_t high) {
    // Works on the number, since the value may match no enumerator: an antialiasing of 9 becomes
    // 3, MSAA8X.
    value = static_cast<Enum>(std::clamp(static_cast<std::int32_t>(value), low, high));
}

} // namespace

bool UserConfiguration::validate() {
    clampEnum(graphicsAPI, 0, 3);
    clampEnum(resolution, 0, 2);
    // Any positive number means Triple; 0 and negative numbers mean Double.
    displayBuffering =
        static_cast<std::int32_t>(displayBuffering) > 0 ? DisplayBuffering::Triple : DisplayBuffering::Double;
    clampEnum(antialiasing, 0, 3);
    clampEnum(filtering, 0, 2);
    clampEnum(aspectRatio, 0, 2);
    clampEnum(extAspectRatio, 0, 2);
    clampEnum(upscale2D, 0, 2);
    clampEnum(refreshRate, 0, 2);
    clampEnum(internalColorFormat, 0, 2);
    clampEnum(hardwareResolve, 0, 2);
    // std::clamp compares only, so a NaN passes through unchanged.
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    aspectTarget = std::clamp(aspectTarget, MinimumAspectTarget, 100.0);
    extAspectTarget = std::clamp(extAspectTarget, MinimumAspectTarget, 100.0);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    // Tested after the clamp, so a graphicsAPI of 7 has already become Automatic and counts as
    // supported; only Metal gives false.
    const bool supported = isGraphicsAPISupported(graphicsAPI);
    if (!supported) graphicsAPI = GraphicsAPI::Automatic;
    return supported;
}

std::uint32_t UserConfiguration::msaaSampleCount() const {
    return sampleCountFromAntialiasing(antialiasing);
}

bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI api) {
    return api != GraphicsAPI::Metal;
}

std::uint32_t UserConfiguration::sampleCountFromAntialiasing(Antialiasing antialiasing) {
    constexpr std::array<std::uint32_t, 3> counts = {2, 4, 8};
    const auto value = static_cast<std::int32_t>(antialiasing);
    // The range test guards the table for values not yet validated. MSAA4X is 2, so it takes index
    // 1 and gives 4.
    if (value < 1 || value > 3) return 1;
    return counts[static_cast<std::size_t>(value - 1)];
}

UserConfiguration::GraphicsAPI UserConfiguration::resolveGraphicsAPI(GraphicsAPI api) {
    return api == GraphicsAPI::Automatic ? GraphicsAPI::Vulkan : api;
}

} // namespace Lumara
