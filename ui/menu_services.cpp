#include "ui/menu_services.h"

#include <mutex>

namespace zanth::ui {

namespace {
std::mutex g_mutex;
SDL_Window* g_window = nullptr;
std::filesystem::path g_menu_folder;
std::filesystem::path g_settings_folder;
} // namespace

void set_window(SDL_Window* window) {
    std::lock_guard lock(g_mutex);
    g_window = window;
}

void set_paths(const std::filesystem::path& menu_folder, const std::filesystem::path& settings_folder) {
    std::lock_guard lock(g_mutex);
    g_menu_folder = menu_folder;
    g_settings_folder = settings_folder;
}

bool is_open() {
    return false;
}

bool filter_event(const SDL_Event&) {
    return false;
}

std::string run_command(std::string_view) {
    return "err ui the menus are not built yet";
}

} // namespace zanth::ui
