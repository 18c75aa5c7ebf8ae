/*
 * Checks scripted button presses, which are looked up by time, and which controller ports count as
 * connected when no controller is open.
 */
#include "input/pads.h"
#include "input/scripted_press.h"

#include <gtest/gtest.h>

namespace {

TEST(Pads, ScriptedPressesHoldTheirButtonsAndStickForTheirTimeOnly) {
    using namespace zanth::input;
    // The arguments are start, length, buttons and stick: this press covers 1.0 to 1.5 and the
    // next 1.2 to 2.2, so at 1.3 both hold and their buttons are combined.
    add_scripted_press(1.0, 0.5, button::a, 0.0f, 0.0f);
    add_scripted_press(1.2, 1.0, button::b, 0.5f, -1.0f);
    EXPECT_EQ(scripted_state(0.99).buttons, 0);
    const PadState both = scripted_state(1.3);
    EXPECT_EQ(both.buttons, button::a | button::b);
    EXPECT_EQ(both.stick_x, 0.5f);
    EXPECT_EQ(both.stick_y, -1.0f);
    EXPECT_EQ(scripted_state(1.5).buttons, button::b); // the end itself is outside the press
    EXPECT_EQ(scripted_state(2.2).buttons, 0);
    EXPECT_EQ(scripted_state(2.2).stick_x, 0.0f);
}

TEST(Pads, PortZeroAlwaysAnswersAndPortsPastTheSecondNever) {
    EXPECT_TRUE(zanth::input::port_connected(0));
    EXPECT_FALSE(zanth::input::port_connected(1)); // no controller is open
    EXPECT_FALSE(zanth::input::port_connected(2));
    EXPECT_FALSE(zanth::input::port_connected(-1));
}

} // namespace
