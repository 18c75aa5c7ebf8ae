#include "runtime/gfx_actions.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <thread>
#include <variant>
#include <vector>

namespace gfx_actions_test {

using drovik::events::GfxAction;
using drovik::events::ScreenUpdateAction;
using drovik::events::SpTaskAction;

void drain() {
    GfxAction action;
    while (drovik::events::wait_gfx_action(action, 0)) {
    }
}

ScreenUpdateAction update_with_origin(std::uint32_t origin) {
    ScreenUpdateAction update;
    update.registers.origin = origin;
    return update;
}

// The VI thread pushes a screen update every retrace while the Gfx Thread is still busy (a paused frame's
// redraw takes longer than a retrace); the game's graphics task is pushed among them from its own thread.
// The task still comes out in its turn, and only the newest screen update waits, behind the task.
TEST(GfxActions, OnlyTheNewestScreenUpdateWaitsAndTasksKeepTheirTurn) {
    drain();
    std::binary_semaphore taskPushed{0};
    std::thread vi([&taskPushed] {
        for (std::uint32_t i = 0; i < 40; ++i) drovik::events::push_gfx_action(update_with_origin(i));
        std::thread([] { drovik::events::push_gfx_action(SpTaskAction{}); }).join();
        taskPushed.acquire();
        for (std::uint32_t i = 40; i < 80; ++i) drovik::events::push_gfx_action(update_with_origin(i));
    });
    taskPushed.release();
    vi.join();

    std::vector<GfxAction> taken;
    GfxAction action;
    while (drovik::events::wait_gfx_action(action, 0)) taken.push_back(action);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SpTaskAction>(taken[0]));
    ASSERT_TRUE(std::holds_alternative<ScreenUpdateAction>(taken[1]));
    EXPECT_EQ(std::get<ScreenUpdateAction>(taken[1]).registers.origin, 79u);
}

// Other actions are never merged: every task and configuration update is served.
TEST(GfxActions, TasksAndConfigurationUpdatesAreNeverMerged) {
    drain();
    drovik::events::push_gfx_action(SpTaskAction{});
    drovik::events::push_gfx_action(update_with_origin(1));
    drovik::events::push_gfx_action(SpTaskAction{});
    drovik::events::push_gfx_action(drovik::events::UpdateConfigAction{});
    drovik::events::push_gfx_action(drovik::events::UpdateConfigAction{});
    drovik::events::push_gfx_action(update_with_origin(2));

    std::vector<std::size_t> kinds;
    GfxAction action;
    while (drovik::events::wait_gfx_action(action, 0)) kinds.push_back(action.index());
    const std::vector<std::size_t> expected = {0, 0, 2, 2, 1};
    EXPECT_EQ(kinds, expected);
}

} // namespace gfx_actions_test
