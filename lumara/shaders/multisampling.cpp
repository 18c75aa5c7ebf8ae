/*
 * Turns a requested sample count into the settings for multisampled targets and pipelines. The
 * constructor picks the count and one of three fixed position patterns, and toRender copies the
 * result into the render interface's record.
 */
#include "lumara/shaders/multisampling.h"

#include <algorithm>
#include <bit>

namespace Lumara {

namespace {

constexpr ferrin::RenderSampleLocation pattern2[] = {{2, 2}, {6, 6}};
constexpr ferrin::RenderSampleLocation pattern4[] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
// Coordinates lie between 0 and 7. In this pattern each of those values occurs once as a first and
// once as a second coordinate, so no two samples share a row or column.
constexpr ferrin::RenderSampleLocation pattern8[] = {{4, 2}, {3, 5}, {6, 4}, {2, 1},
                                                      {1, 6}, {0, 3}, {5, 7}, {7, 0}};

} // namespace

Multisampling::Multisampling(std::uint32_t count, bool sampleLocationsSupported) {
    if (!sampleLocationsSupported) {
        return;
    }
    sampleCount = count;
    // A count of 0 or 1 is stored as given, with custom positions left off.
    if (count < 2) {
        return;
    }
    sampleLocationsEnabled = true;
    // Taking the pattern by reference keeps its array type, which std::begin and std::end need.
    // The longest pattern has 8 entries and the target has 16, so the rest stay at their defaults.
    auto fill = [this](const auto& pattern) { std::copy(std::begin(pattern), std::end(pattern), sampleLocations); };
    switch (count) {
    case 2: fill(pattern2); break;
    case 4: fill(pattern4); break;
    case 8: fill(pattern8); break;
    default: break;
    }
}

ferrin::RenderMultisampling Multisampling::toRender() const {
    ferrin::RenderMultisampling render;
    // Only powers of two pass through: 4 stays 4, while 0 or 3 becomes 1.
    render.sampleCount = std::has_single_bit(sampleCount) ? sampleCount : 1u;
    std::copy(std::begin(sampleLocations), std::end(sampleLocations), render.sampleLocations);
    render.sampleLocationsEnabled = sampleLocationsEnabled;
    return render;
}

} // namespace Lumara
