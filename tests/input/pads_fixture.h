// SDL on its dummy video driver with the controller subsystems up, the default bindings, and the
// steps of the main loop a test drives by hand: events into input, a tick, the console's words.
// Virtual pads are detached after every test.
#pragma once

#include "host/launch_options.h"
#include "input/binding_state.h"
#include "input/devices.h"
#include "input/input_hooks.h"
#include "input/polling.h"
#include "input/virtual_pads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

// A mapping for a plain virtual joystick (SDL's GUID of "Virtual Joystick", any CRC) that swaps the
// face buttons: raw button 1 is a, raw button 0 is b.
inline constexpr const char* swapped_pad_guid = "ff0000005669727475616c204a007600";
inline const std::string swapped_pad_mapping = std::string(swapped_pad_guid) + ",Swapped Pad,a:b1,b:b0,";

class Pads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_GAMECONTROLLERCONFIG", swapped_pad_mapping.c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        testing::internal::CaptureStdout();
        zanth::input::init_controllers();
        testing::internal::GetCapturedStdout();
    }

    void SetUp() override {
        zanth::mutable_launch_options() = zanth::LaunchOptions{};
        zanth::input::set_virtual_test(nullptr);
        zanth::input::set_view_predicate(nullptr);
        zanth::input::set_menus_open_predicate(nullptr);
        zanth::input::BindingsLock lock;
        zanth::input::fill_preset_xbox(lock->table);
        zanth::input::bindings_changed(lock);
    }

    void TearDown() override {
        vpad("detach", 0);
        vpad("detach", 1);
        tick();
    }

    static std::string vpad(std::string_view args, int slot = 0) {
        std::string reply;
        zanth::input::ctl_vpad(reply, args, slot);
        return reply;
    }

    static std::string key(std::string_view args) {
        std::string reply;
        zanth::input::ctl_key(reply, args);
        return reply;
    }

    // The events SDL has queued, handed to input as the main loop does.
    static void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) zanth::input::handle_event(event);
    }

    // One main-loop tick at `t`; returns what it printed.
    static std::string tick(double t = 0.0) {
        testing::internal::CaptureStdout();
        pump();
        zanth::input::update_frame(t);
        return testing::internal::GetCapturedStdout();
    }
};
