// What the host's window, event loop, input services and renderer context ask of the in-game menus.
// All but owns_input run on the main thread; owns_input runs on the renderer's thread and reads only
// atomics.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace zanth::ui {

// The game window the menus draw over.
void set_window(SDL_Window* window);

// The menus' documents (the resources folder's "ui") and the settings folder.
void set_paths(const std::filesystem::path& menu_folder, const std::filesystem::path& settings_folder);

// Whether the settings menu is open; the input services give the game no pad input while it is.
bool is_open();

// Whether the menu or the first-run hint is on screen (or due), so the renderer keeps presenting.
bool owns_input();

// True when the menus took the event: Escape (not repeated) and the controller's Back toggle the menu,
// B closes it, and while it is open every key, text, mouse and controller button or axis event is
// queued for it. False sends the event on to the input services.
bool filter_event(const SDL_Event& event);

// Puts a left click at a window point into SDL's event queue (motion, button down, button up), so it
// is routed like a real click.
void push_click(int x, int y);

// The control console's "ui" word (the text after it), on the main thread: esc, click X Y, click #ID,
// tab N, pad NAME, key NAME, state, bindstatus. The reply begins "ok ui " or "err ui ".
std::string run_command(std::string_view args);

// How long a notice shows.
inline constexpr std::int64_t notice_ns = 12'000'000'000;

// Shows the text to the player over the game for notice_ns, from any thread, each of its lines as a
// paragraph of its own; a later text replaces it. Before the menus are drawn it waits for their first
// draw.
void post_notice(std::string_view text);

// The listed cheats that are on, joined by commas without spaces; "-" for none.
std::string cheats_summary();

} // namespace zanth::ui
