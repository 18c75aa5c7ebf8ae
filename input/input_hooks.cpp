/*
 * Keeps three replaceable tests in atomic function pointers, so one thread can install a test
 * while another asks. A query loads its pointer once and calls that copy. Until a view or menu
 * test is installed, the answer is false.
 */
#include "input/input_hooks.h"

#include <SDL.h>

#include <atomic>

namespace zanth::input {

namespace {

bool sdl_is_virtual(int device_index) {
    return SDL_JoystickIsVirtual(device_index) == SDL_TRUE;
}

// The console thread asks for the view too ("inputstate").
std::atomic<bool (*)()> g_view_active{nullptr};
std::atomic<bool (*)()> g_menus_open{nullptr};
std::atomic<bool (*)(int)> g_is_virtual{&sdl_is_virtual};

} // namespace

void set_view_predicate(bool (*view_active)()) {
    g_view_active.store(view_active);
}

bool view_active() {
    bool (*predicate)() = g_view_active.load();
    return predicate != nullptr && predicate();
}

void set_menus_open_predicate(bool (*menus_open)()) {
    g_menus_open.store(menus_open);
}

bool menus_open_now() {
    bool (*predicate)() = g_menus_open.load();
    return predicate != nullptr && predicate();
}

void set_virtual_test(bool (*is_virtual)(int device_index)) {
    // Null is never stored, which is why is_virtual_joystick calls through the pointer unchecked.
    g_is_virtual.store(is_virtual != nullptr ? is_virtual : &sdl_is_virtual);
}

bool is_virtual_joystick(int device_index) {
    return g_is_virtual.load()(device_index);
}

} // namespace zanth::input
