// What the host's window and event loop ask of the in-game menus. Stand-in: the menus are not
// built yet, so they keep the window and paths and consume no event.
#pragma once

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

// Whether the settings menu is open. Stand-in: never.
bool is_open();

// True when the menus consumed the event. Stand-in: never, so every event reaches input.
bool filter_event(const SDL_Event& event);

// The control console's "ui" word (the text after it), on the main thread; returns the reply, which
// begins "ok ui " or "err ui ". Stand-in: the menus are not built, so every request is refused.
std::string run_command(std::string_view args);

} // namespace zanth::ui
