// The pick popup driven through a headless ImGui context: its labels, stale picks left out, the
// hovered entry's highlight, and the focus a chosen entry requests.
#include "lumara/inspector/debugger.h"

#include "debugger_workload.h"
#include "tests/lumara_inspector/imgui_harness.h"

#include <gtest/gtest.h>

namespace debugger_popup_test {

using Lumara::Debugger;
using Lumara::DrawCallIndices;
using Lumara::Projection;

TEST(DebuggerPopupTest, PickedCallsAreListedHighlightedAndFocused) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Projection::Rectangle);
    Lumara::DrawCall call;
    call.rect = Lumara::FixedRect(0, 0, 400, 400);
    frame.addCall(call);
    frame.addCall(call);
    frame.addPair();
    frame.addProjection(Projection::Triangle);
    frame.addCall();

    Debugger debugger;
    // Stale focus values from an earlier choice. Choosing a call has to reset them, or the focus
    // would point at a load or tile as well.
    debugger.focusLoadOperation = 3;
    debugger.focusTile = 4;
    bool pick = false;
    bool focused = false;
    // The harness runs this body for each frame and it captures by reference, so the test steers
    // it through pick and reads the last frame's result from focused.
    zanth::test::ImGuiHarness ui([&] {
        if (pick && debugger.pickDrawCalls(frame.workload, Lumara::Float4{10.0f, 10.0f, 0, 0})) {
            debugger.pickedCalls.push_back({1, 0, 5}); // a pick the workload no longer has
            ImGui::OpenPopup(Debugger::drawCallPopupId);
        }
        // One pick opens the popup once. If the flag stayed set, every frame would pick again and
        // reopen the popup, even after an entry had closed it.
        pick = false;
        // Called on every frame, not just after a pick, since ImGui draws a popup only while its
        // code keeps running.
        focused = debugger.drawCallPopup(frame.workload);
    });

    ui.frame();
    EXPECT_FALSE(ui.shows("Framebuffers #0 - Rectangle #0 - Call #1"));
    pick = true;
    ui.frame();
    ui.frame(); // a popup that fits its content shows from its second frame
    ASSERT_TRUE(ui.shows("Framebuffers #0 - Rectangle #0 - Call #1"));
    ASSERT_TRUE(ui.shows("Framebuffers #0 - Rectangle #0 - Call #0"));
    // Call #1 is drawn over call #0 at the same place, so it comes first in the picks and stands
    // higher in the list.
    EXPECT_LT(ui.find("Framebuffers #0 - Rectangle #0 - Call #1")->min.y,
              ui.find("Framebuffers #0 - Rectangle #0 - Call #0")->min.y);
    EXPECT_FALSE(ui.shows("Framebuffers #1 - Triangle #0 - Call #5"));
    EXPECT_FALSE(debugger.callHovered);

    // The position is set before the frame runs, because hovering is worked out while the entries
    // are drawn.
    ImGui::GetIO().MousePos = ui.find("Framebuffers #0 - Rectangle #0 - Call #0")->centre();
    ui.frame();
    EXPECT_TRUE(debugger.callHovered);
    EXPECT_EQ(debugger.hoveredCall, (DrawCallIndices{0, 0, 0}));
    EXPECT_EQ(frame.call(0, 0, 0).highlightColor, Debugger::highlightColor);
    EXPECT_EQ(frame.call(0, 0, 1).highlightColor, 0u);
    EXPECT_FALSE(focused);

    ASSERT_TRUE(ui.click("Framebuffers #0 - Rectangle #0 - Call #1"));
    EXPECT_EQ(debugger.focusCall, (DrawCallIndices{0, 0, 1}));
    EXPECT_EQ(debugger.focusLoadOperation, -1);
    EXPECT_EQ(debugger.focusTile, -1);
    EXPECT_TRUE(debugger.focusRequested);
    EXPECT_TRUE(focused);
    // The choice closes the popup, and the picks and the hover state go with it, so later
    // colouring passes do not skip a call that is no longer pointed at.
    EXPECT_FALSE(ui.shows("Framebuffers #0 - Rectangle #0 - Call #0"));
    EXPECT_TRUE(debugger.pickedCalls.empty());
    EXPECT_FALSE(debugger.callHovered);
}

} // namespace debugger_popup_test
