// HUD anchoring: places the game's 2D overlay against the edges of a wide screen instead of
// its 4:3 middle. The graphics options switch it.
#pragma once

namespace zanth::hud {

// Whether the overlay is anchored, and whether split-screen views are recognised and each
// view's overlay anchored within its own half.
void set_flags(bool anchoring, bool wide);
bool is_on(); // the anchoring flag
// HUD placement is available for this game.
bool supported();

} // namespace zanth::hud
