// What the host's window and event loop ask of the in-game menus. Stand-in: the menus are not
// built yet, so they keep the window and paths and consume no event.
#pragma once

#include <filesystem>

struct SDL_Window;
union SDL_Event;

namespace zanth::ui {

// The game window the menus draw over.
void set_window(SDL_Window* window);

// The menus' documents (the resources folder's "ui") and the settings folder.
void set_paths(const std::filesystem::path& menu_folder, const std::filesystem::path& settings_folder);

// True when the menus consumed the event. Stand-in: never, so every event reaches input.
bool filter_event(const SDL_Event& event);

} // namespace zanth::ui
