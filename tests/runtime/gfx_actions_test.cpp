#include "runtime/gfx_actions.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <thread>
#include <variant>

namespace gfx_actions_test {

using drovik::events::GfxAction;

// The VI thread's screen updates pile up while each takes longer than a retrace; the game's graphics
// task pushed among them from its own thread still comes out in its turn, not after the whole pile.
TEST(GfxActions, ComeOutInTheOrderPushedWhateverThreadPushedThem) {
    GfxAction action;
    while (drovik::events::wait_gfx_action(action, 0)) {
    }
    // One VI thread pushes all the screen updates, the game's thread the task between them.
    std::binary_semaphore taskPushed{0};
    std::thread vi([&taskPushed] {
        for (int i = 0; i < 40; ++i) drovik::events::push_gfx_action(drovik::events::ScreenUpdateAction{});
        std::thread([] { drovik::events::push_gfx_action(drovik::events::SpTaskAction{}); }).join();
        taskPushed.acquire();
        for (int i = 0; i < 40; ++i) drovik::events::push_gfx_action(drovik::events::ScreenUpdateAction{});
    });
    taskPushed.release();
    vi.join();

    int taken = 0;
    int task = -1;
    while (drovik::events::wait_gfx_action(action, 0)) {
        if (std::holds_alternative<drovik::events::SpTaskAction>(action)) task = taken;
        ++taken;
    }
    EXPECT_EQ(taken, 81);
    EXPECT_EQ(task, 40);
}

} // namespace gfx_actions_test
