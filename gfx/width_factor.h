// How much wider than 4:3 the game's view is drawn, for the wide-screen culling.
#pragma once

namespace zanth::widescreen {

// The published aspect (the window's when the view expands to it) over 4/3, at least 1.
float width_factor();

} // namespace zanth::widescreen
