// Polling through the bindings: the stick's dead zone and full travel, axes pressing buttons from
// half travel, arrow keys and their diagonal, key taps carried by latches until the game has read
// them, menus and --no-keyboard, and rumble sent once per change.
#include "input/pad_state.h"
#include "input/ports.h"
#include "tests/input/pads_fixture.h"

#include <bit>
#include <cstring>
#include <vector>

namespace polling_test {

using zanth::input::get_pad_state;

struct Read {
    bool answered = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

Read read(int channel) {
    Read r;
    r.answered = get_pad_state(channel, r.buttons, r.x, r.y);
    return r;
}

// Port 1's controller: vpad, on port 1 after one press.
class PortOne : public Pads {
protected:
    void SetUp() override {
        Pads::SetUp();
        vpad("attach");
        tick();
        vpad("button back 1");
        tick();
        vpad("button back 0");
        tick();
    }
};

TEST_F(PortOne, SticksTriggersAndAxesReadThroughTheBindings) {
    const float full_right = (32767.0f / 32768.0f - 0.15f) / 0.85f;
    struct Row {
        const char* axis;
        int raw;
        std::uint16_t buttons;
        float x, y;
    } rows[] = {
        {"leftx", 0, 0, 0.0f, 0.0f},
        {"leftx", 4915, 0, 0.0f, 0.0f}, // 0.14999: inside the dead zone
        {"leftx", 4916, 0, (4916.0f / 32768.0f - 0.15f) / 0.85f, 0.0f},
        {"leftx", -32768, 0, -1.0f, 0.0f},
        {"leftx", 32767, 0, full_right, 0.0f},
        {"lefty", -32768, 0, 0.0f, 1.0f}, // up is positive for the game
        {"lefty", 32767, 0, 0.0f, -full_right},
        {"lefttrigger", 0, 0, 0.0f, 0.0f},           // a released virtual trigger reads 16383: below half
        {"lefttrigger", 32767, 0x2000, 0.0f, 0.0f},  // z
        {"righttrigger", 32767, 0x0010, 0.0f, 0.0f}, // r
        {"righty", -16384, 0x0008, 0.0f, 0.0f},      // half way up presses c_up
        {"righty", -16383, 0, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        vpad(std::string("axis ") + row.axis + " " + std::to_string(row.raw));
        tick();
        const Read r = read(0);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.buttons, row.buttons) << row.axis << " " << row.raw;
        EXPECT_FLOAT_EQ(r.x, row.x) << row.axis << " " << row.raw;
        EXPECT_FLOAT_EQ(r.y, row.y) << row.axis << " " << row.raw;
        vpad(std::string("axis ") + row.axis +
             (std::string(row.axis).find("trigger") != std::string::npos ? " -32768" : " 0"));
    }
    EXPECT_NEAR(full_right, 0.99996f, 5e-6f);
}

TEST_F(PortOne, ArrowKeysGiveWholeStepsTheirDiagonalAFixedFactorAndAddToTheStick) {
    key("Right");
    tick();
    Read r = read(0);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 0.0f);
    tick(); // the game has read: the tap is over

    key("Up");
    key("Left");
    tick();
    r = read(0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.y), 0x3F350481u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(-r.x), 0x3F350481u);
    tick();

    key("Right");
    vpad("axis leftx 32767");
    tick();
    EXPECT_EQ(read(0).x, 1.0f); // key and stick add, then clamp
    vpad("axis leftx 0");
}

TEST_F(PortOne, AKeyTapReachesTheGameUntilThePollAfterItsFirstRead) {
    struct Step {
        const char* action; // "tap", "poll", "read", "menus"
        std::uint16_t expected = 0;
    };
    const std::vector<Step> steps = {
        {"tap"},  {"poll"},    {"poll"}, {"read", 0x8004}, {"read", 0x8004},
        {"poll"}, {"read", 0}, {"tap"},  {"menus"},        {"read", 0}, // the menus drop pending taps
        {"poll"}, {"read", 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string action = steps[i].action;
        if (action == "tap") key("Space");
        if (action == "poll") tick();
        if (action == "menus") {
            zanth::input::set_menus_open_predicate([] { return true; });
            tick();
            zanth::input::set_menus_open_predicate(nullptr);
        }
        if (action == "read") {
            EXPECT_EQ(read(0).buttons, steps[i].expected) << "step " << i;
        }
    }

    zanth::mutable_launch_options().no_keyboard = true;
    key("Space");
    tick();
    EXPECT_EQ(read(0).buttons, 0);
}

TEST_F(PortOne, OpenMenusGiveNeutralPadsAndScriptedPressesStillAct) {
    vpad("button a 1");
    zanth::input::set_menus_open_predicate([] { return true; });
    tick();
    const Read r = read(0);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.buttons, 0);
    zanth::input::set_menus_open_predicate(nullptr);
    tick();
    EXPECT_EQ(read(0).buttons, 0x8004);
}

struct RumbleLog {
    std::vector<std::pair<Uint16, Uint16>> calls;
};

int rumble_callback(void* userdata, Uint16 low, Uint16 high) {
    static_cast<RumbleLog*>(userdata)->calls.emplace_back(low, high);
    return 0;
}

TEST_F(Pads, RumbleIsSentOncePerChangeOfTheGamesRequest) {
    RumbleLog log;
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 21;
    desc.userdata = &log;
    desc.Rumble = &rumble_callback;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);

    zanth::input::set_rumble(0, true); // no controller on the port yet: kept until one takes it
    tick();
    EXPECT_TRUE(log.calls.empty());
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    tick();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0], std::make_pair(Uint16{0xC000}, Uint16{0xC000}));
    tick();
    EXPECT_EQ(log.calls.size(), 1u); // not sent again while the request stays

    zanth::input::set_rumble(0, false);
    zanth::input::set_rumble(0, true); // off and on again within one tick: no change
    tick();
    EXPECT_EQ(log.calls.size(), 1u);
    zanth::input::set_rumble(0, false);
    tick();
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1], std::make_pair(Uint16{0}, Uint16{0}));
    zanth::input::set_rumble(7, true); // no such channel
    tick();
    EXPECT_EQ(log.calls.size(), 2u);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
}

} // namespace polling_test
