// Scripts of the first-run window: a list of actions in ZANTH_UI_ACTIONS that click
// buttons, drop files, press keys, wait for pages and take BMP screenshots, so the window
// runs unattended in tests. A page with nothing left to do ends instead of waiting forever.
#pragma once

#include "firstrun/ui_window.h"

#include <deque>
#include <string>
#include <string_view>

namespace zanth::ui {

// True when ZANTH_UI_ACTIONS is set and not empty.
bool scripted();

// The actions of a script text: items split at "|", empty items skipped, key before the
// first "=" and value after it.
std::deque<ScriptAction> parse_script(std::string_view text);

// Fills the window's queue from the environment and sets its scripted flag.
void load_script(Window& window);

// ZANTH_UI_IDLE_S in seconds; 20 when it is not set, 0 when it is not a number.
double idle_limit_from_env();

// Runs the next due action after the page was drawn; true when it ended the page.
bool script_step(Window& window, const Page& page, double now, PageResult& result);

// Puts the action back for another try 0.2 s later, or gives it up once `limit` seconds
// have passed since its first try.
void retry_action(Window& window, double now, const ScriptAction& action, double limit);

// True (after logging why) when a scripted page has run out of actions for longer than the
// idle limit. Pages with a progress record never time out.
bool script_idle_expired(Window& window, const Page& page, double now);

// Writes the frame drawn last to ZANTH_UI_SHOT_DIR/<name>.bmp. Only plain file names are
// taken, so a script cannot write outside the shot folder.
void save_shot(Window& window, const std::string& name);

} // namespace zanth::ui
