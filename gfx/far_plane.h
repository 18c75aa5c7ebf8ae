// The far-plane rule of the extended draw distance: the game's own far plane, scaled by the
// draw-distance factor in use up to 18,000 units, and what the rule has done so far.
#pragma once

#include <cstdint>

namespace zanth::drawdist {

// The far plane that scaling never goes below, and the governor's reference distance.
inline constexpr float far_limit = 18000.0f;

// The far plane to use for a requested one. Only a request equal to the game's base far plane
// (`gFarPlane`), or to what the rule returned last time, is scaled: min(max(18000, base),
// factor x base). Any other request, or a game without a positive base, keeps its value.
float far_plane(std::uint8_t* rdram, float requested);

// Requests that came back changed, and the last changed far plane.
std::uint64_t scaled_calls();
void reset_scaled_calls();
float far_seen();

} // namespace zanth::drawdist
