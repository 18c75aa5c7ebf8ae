// Controllers and ports driven through the console's words on virtual pads: attach, the ports
// reply, the first press taking a port, a lost player 1, swap and assign requests, the usage errors,
// virtual-only ports, and SDL's own mapping layer as the oracle of what a button press means.
#include "input/controller_rows.h"
#include "input/pad_state.h"
#include "input/ports.h"
#include "tests/input/pads_fixture.h"

#include <gmock/gmock.h>

#include <string>

namespace ports_test {

using testing::HasSubstr;
using zanth::input::ctl_ports;

// Turns a device index, which shifts when an earlier pad is detached, into SDL's instance ID,
// which stays with the pad. IDs keep growing over the process, so the expected replies are built
// from this instead of a fixed number.
std::string id_of(int device_index) {
    return std::to_string(SDL_JoystickGetDeviceInstanceID(device_index));
}

// vpad only changes SDL's virtual device. Input learns of it in tick(), which hands over the
// queued events and then polls, so the connect and port lines are expected from the tick after
// each step.
TEST_F(Pads, AVirtualPadTakesAPortOnItsFirstPressAndPlayerTwoMovesUpWhenPlayerOneGoes) {
    EXPECT_EQ(ctl_ports(""), "ok ports n=0 p1=- p2=-");
    EXPECT_EQ(vpad("attach"), "ok vpad attach index=0 gamecontroller=1");
    EXPECT_EQ(vpad("attach"), "ok vpad attach (already)");
    const std::string first = id_of(0);
    EXPECT_EQ(tick(), "[zanth] input: controller connected: Virtual Controller\n");
    EXPECT_EQ(ctl_ports(""), "ok ports n=1 p1=- p2=- pad0=Virtual_Controller#" + first + ":p0:-");

    EXPECT_EQ(vpad("button a 1"), "ok vpad button a 1");
    EXPECT_EQ(tick(), "[zanth] input: Virtual Controller takes port 1\n");
    EXPECT_EQ(ctl_ports(""), "ok ports n=1 p1=0 p2=- pad0=Virtual_Controller#" + first + ":p1:A");
    // The button is still held, so the row must list both inputs, joined by "_+_". Blanks inside
    // names become underscores, as blanks separate the fields of the reply.
    EXPECT_EQ(vpad("axis leftx -30000"), "ok vpad axis leftx -30000");
    tick();
    EXPECT_EQ(ctl_ports(""),
              "ok ports n=1 p1=0 p2=- pad0=Virtual_Controller#" + first + ":p1:A_+_L-stick_left");
    EXPECT_EQ(vpad("button a 0"), "ok vpad button a 0");
    EXPECT_EQ(vpad("axis leftx 0"), "ok vpad axis leftx 0");

    EXPECT_EQ(vpad("attach", 1), "ok vpad2 attach index=1 gamecontroller=1");
    // Read while this pad is at index 1. After the first pad goes it is found at index 0, and the
    // same ID in the later reply proves that player 1 is this very pad.
    const std::string second = id_of(1);
    tick();
    EXPECT_EQ(vpad("axis lefttrigger 32767", 1),
              "ok vpad2 axis lefttrigger 32767"); // a trigger is a press too
    EXPECT_EQ(tick(), "[zanth] input: Virtual Controller takes port 2\n");
    EXPECT_TRUE(zanth::input::port_connected(1));
    // A trigger rests at -32768; raw 0 would read as 16383, about half travel. Once it is let go,
    // the reply after the move to port 1 shows "-" for held inputs.
    EXPECT_EQ(vpad("axis lefttrigger -32768", 1), "ok vpad2 axis lefttrigger -32768");

    EXPECT_EQ(vpad("detach"), "ok vpad detach");
    EXPECT_EQ(tick(),
              "[zanth] input: controller disconnected: Virtual Controller\n"
              "[zanth] input: Virtual Controller is player 1 now (player 1's controller was disconnected)\n");
    EXPECT_EQ(ctl_ports(""), "ok ports n=1 p1=0 p2=- pad0=Virtual_Controller#" + second + ":p1:-");
    // The slot number belongs to the console word, not to SDL: slot 1 still names this pad
    // although its device index is 0 by now.
    EXPECT_EQ(vpad("detach", 1), "ok vpad2 detach");
    tick();
    EXPECT_EQ(ctl_ports(""), "ok ports n=0 p1=- p2=-");
    EXPECT_FALSE(zanth::input::port_connected(1));
    EXPECT_EQ(vpad("detach", 1), "err vpad2: not attached");
}

TEST_F(Pads, SwapAndAssignRequestsMoveControllersBetweenThePorts) {
    vpad("attach");
    vpad("attach", 1);
    tick();
    const std::string a = id_of(0);
    const std::string b = id_of(1);
    // Each press gets its own tick, so the order of taking ports is fixed: index 0 gets port 1,
    // then index 1 gets port 2. The releases afterwards empty the held-input part of both rows.
    vpad("button start 1");
    tick();
    vpad("button start 1", 1);
    tick();
    vpad("button start 0");
    vpad("button start 0", 1);
    tick();
    EXPECT_EQ(ctl_ports(""), "ok ports n=2 p1=0 p2=1 pad0=Virtual_Controller#" + a +
                                 ":p1:- pad1=Virtual_Controller#" + b + ":p2:-");

    // The rows form a chain, each starting from the ports the row before left. From p1=0 p2=1,
    // "assign 1 1" puts controller 1 on port 1 and moves controller 0 to port 2, giving p1=1 p2=0;
    // an assign to a taken port thus trades places.
    struct Row {
        const char* args;
        const char* printed;
        const char* ports; // p1 and p2 of the reply
    } rows[] = {
        {"assign 1 1", "[zanth] input: Virtual Controller is player 1 (settings menu)\n", "p1=1 p2=0"},
        // Already there: nothing happens, nothing is printed. A number is read up to the first other
        // character.
        {"assign 1x 1st", "", "p1=1 p2=0"},
        {"swap",
         "[zanth] input: players swapped (settings menu): port 1 = Virtual Controller, port 2 = Virtual "
         "Controller\n",
         "p1=0 p2=1"},
        {"assign 0 2", "[zanth] input: Virtual Controller is player 2 (settings menu)\n", "p1=1 p2=0"},
    };
    for (const Row& row : rows) {
        // The ports word carries out its request before it replies, so the message is printed
        // during this call, without a tick, and the reply already shows the new ports.
        testing::internal::CaptureStdout();
        const std::string reply = ctl_ports(row.args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed) << row.args;
        EXPECT_THAT(reply, HasSubstr(std::string("n=2 ") + row.ports)) << row.args;
    }

    // A request queued by the menus is carried out by the next pass, here the ports word's.
    zanth::input::swap_ports();
    testing::internal::CaptureStdout();
    EXPECT_THAT(ctl_ports(""), HasSubstr("n=2 p1=0 p2=1"));
    testing::internal::GetCapturedStdout();

    vpad("detach", 1);
    tick();
    testing::internal::CaptureStdout();
    // Swapping with an empty port is allowed: the one controller left goes from port 1 to port 2
    // and stays there. Only the loss of player 1's controller, as in the test above, moves player
    // 2 up.
    EXPECT_THAT(ctl_ports("swap"), HasSubstr("n=1 p1=- p2=0"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[zanth] input: players swapped (settings menu): port "
                                                      "1 = keyboard only, port 2 = Virtual Controller\n");
}

TEST_F(Pads, UsageErrorsQueueNothing) {
    vpad("attach");
    vpad("attach", 1);
    tick();
    const std::string assign_usage = "err ports usage: ports assign INDEX 1|2 (INDEX in 0..2)";
    const std::string usage = "err ports usage: ports | ports swap | ports assign INDEX 1|2";
    struct Row {
        const char* args;
        // Refers to one of the two strings above, which must outlive the table.
        const std::string& reply;
    } rows[] = {
        {"assign 2 1", assign_usage},
        {"assign 0 3", assign_usage},
        {"assign x 1", assign_usage},
        {"assign", assign_usage},
        {"assign -1 1", assign_usage},
        {"assign 0 x1", assign_usage},
        {"swapx", usage},
        {"list", usage},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ctl_ports(row.args), row.reply) << row.args;
    }
    // Both pads are open but neither was pressed, so the ports start empty. A request left behind
    // by one of the refused words would be carried out by this call and show up as a filled port.
    EXPECT_THAT(ctl_ports(""), HasSubstr("p1=- p2=-"));

    struct VpadRow {
        const char* args;
        int slot;
        const char* reply;
    } vpad_rows[] = {
        {"button nope 1", 0, "err vpad button nope"},
        {"axis nope 1", 0, "err vpad axis nope"},
        {"wiggle", 1, "err vpad2 usage: vpad2 attach|detach|button NAME 0|1|axis NAME VALUE"},
        {"", 0, "err vpad usage: vpad attach|detach|button NAME 0|1|axis NAME VALUE"},
        {"attach", 2, "err vpad: no such slot"},
        {"axis leftx 40000", 0, "ok vpad axis leftx 40000"},
    };
    for (const VpadRow& row : vpad_rows) {
        EXPECT_EQ(vpad(row.args, row.slot), row.reply) << row.args;
    }
    // Virtual axis values reach the joystick's readable state only on an update. The lookup by
    // instance ID finds only a joystick that is already open, and the handle is borrowed, so the
    // test does not close it.
    SDL_JoystickUpdate();
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    ASSERT_NE(joystick, nullptr);
    // The reply echoes the number as typed, but the device gets it clamped to 16 bits. A plain
    // cast would wrap 40000 to -25536 and turn full right into left.
    EXPECT_EQ(SDL_JoystickGetAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX), 32767);
    EXPECT_EQ(vpad("axis leftx -40000"), "ok vpad axis leftx -40000");
    SDL_JoystickUpdate();
    EXPECT_EQ(SDL_JoystickGetAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX), -32768);
}

bool nothing_is_virtual(int) {
    return false;
}

TEST_F(Pads, WithNoPadsOnlyVirtualControllersTakePorts) {
    vpad("attach");
    tick();
    vpad("button a 1");
    zanth::mutable_launch_options().no_pads = true;
    zanth::input::set_virtual_test(&nothing_is_virtual); // the pad presents itself as a physical one
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(ctl_ports(""), "ok ports n=0 p1=- p2=-");
    zanth::input::set_virtual_test(nullptr);
    // The button has been held all along, so the pad takes the port on the first tick that counts
    // it as virtual again. It was opened earlier, hence no second "connected" line.
    EXPECT_EQ(tick(), "[zanth] input: Virtual Controller takes port 1\n");
    zanth::mutable_launch_options().no_pads = false;
}

TEST_F(Pads, KeyTapsArePushedAsADownAndAnUpEventOfTheNamedKey) {
    // Empties the queue first, so that the key events read below can only come from the tap.
    pump();
    EXPECT_EQ(key("  Space"), "ok key Space");
    SDL_Event events[2];
    ASSERT_EQ(SDL_PeepEvents(events, 2, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP), 2);
    EXPECT_EQ(events[0].type, SDL_KEYDOWN);
    EXPECT_EQ(events[0].key.state, SDL_PRESSED);
    EXPECT_EQ(events[1].type, SDL_KEYUP);
    EXPECT_EQ(events[1].key.state, SDL_RELEASED);
    for (const SDL_Event& event : events) {
        EXPECT_EQ(event.key.keysym.scancode, SDL_SCANCODE_SPACE);
        EXPECT_EQ(event.key.keysym.sym, SDLK_SPACE);
        EXPECT_EQ(event.key.repeat, 0);
    }
    EXPECT_EQ(key("Nope"), "err key Nope");
    // Zero here covers two things: the unknown name pushed no event, and the Space tap pushed no
    // more than the two events already taken out.
    EXPECT_EQ(SDL_PeepEvents(events, 2, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP), 0);
}

// A plain joystick whose mapping, given to SDL through SDL_GAMECONTROLLERCONFIG, swaps the face
// buttons: SDL's mapping layer, not our code, says that raw button 1 is the controller's a, and the
// bindings of button:a follow it.
TEST_F(Pads, AMappedJoysticksButtonPressesWhatItsMappingNames) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    std::string without_crc = guid;
    // Hex digits 4 to 7 of the GUID hold SDL's CRC, which the mapping's GUID leaves at zero. If
    // the rest differed, the mapping would not apply, and this check says so before the button
    // checks fail.
    without_crc.replace(4, 4, "0000");
    ASSERT_EQ(without_crc, swapped_pad_guid) << "SDL's GUID of a plain virtual joystick";
    ASSERT_TRUE(SDL_IsGameController(device));
    // The test's own handle, needed to set raw buttons. SDL counts opens, so closing it at the end
    // does not close the one input holds.
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    tick();
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);
    EXPECT_EQ(tick(), "[zanth] input: Swapped Pad takes port 1\n");
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(zanth::input::get_pad_state(0, buttons, x, y));
    EXPECT_EQ(buttons, 0x8004); // a, and c_down, which the default layout also binds to a
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    tick();
    zanth::input::get_pad_state(0, buttons, x, y);
    EXPECT_EQ(buttons, 0x4001); // b, and c_right
    SDL_JoystickClose(joystick);
    // This pad was not attached through a vpad slot, so TearDown's detach words do not reach it;
    // left attached, it would shift the device indexes of later tests.
    SDL_JoystickDetachVirtual(device);
}

} // namespace ports_test
