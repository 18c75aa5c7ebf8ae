// The debugger window driven as a developer would, on a headless ImGui context tall enough for the
// whole tree: pause with its button and F4, the view limits and their clamps, a warning opening the
// path to its draw call, and the draw call's buttons.
#include "lumara/frame/vi.h"
#include "lumara/inspector/debugger.h"
#include "lumara/inspector/draw_call_mod_key.h"
#include "lumara/inspector/imgui_compat.h"
#include "lumara/shaders/raster_shader.h"
#include "tests/lumara_debugger/debugger_workload.h"
#include "tests/lumara_inspector/imgui_harness.h"
#include "tests/lumara_inspector/scripted_file_dialog.h"
#include "tests/runtime/scratch_folder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace debugger_window_test {

using Lumara::Debugger;
using Lumara::Projection;

constexpr float tall = 6000.0f; // the whole tree fits: nothing is clipped or scrolled away

class DebuggerWindow : public testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        ui = std::make_unique<zanth::test::ImGuiHarness>(zanth::test::ImGuiHarness::DrivenFrames{}, [this] { frame(); });
        ImGui::GetIO().DisplaySize = ImVec2(1280.0f, tall);
        services.fileDialog = &dialog;
    }
    void TearDown() override {
        ui.reset();
        ImGui::DestroyContext(context);
    }

    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1280.0f, tall));
        ImGui::Begin("Debugger", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                              ImGuiWindowFlags_NoSavedSettings);
        Lumara::DrawCallKey key;
        bool promote = false;
        debugger.draw(vi, frameData.workload, services, key, promote);
        if (promote) promoted = key;
        ImGui::End();
        ImGui::Render();
    }

    // Pairs of 2, 3 and 1 draw calls, one perspective projection each.
    void fillFrame() {
        for (uint32_t calls : {2u, 3u, 1u}) {
            frameData.addPair();
            frameData.addProjection(Projection::Perspective);
            for (uint32_t i = 0; i < calls; i++) frameData.addCall();
        }
    }

    size_t count(std::string_view text) const {
        size_t n = 0;
        for (const auto& shown : ui->shown()) n += shown.text == text ? 1 : 0;
        return n;
    }

    ImGuiContext* context = nullptr;
    std::unique_ptr<zanth::test::ImGuiHarness> ui;
    Debugger debugger;
    zanth::test::DebuggerWorkload frameData;
    Lumara::VI vi;
    zanth::test::ScriptedFileDialog dialog;
    Lumara::DebuggerServices services;
    std::optional<Lumara::DrawCallKey> promoted;
    // Each test has its own: the tests of this suite run in parallel processes.
    ScratchFolder scratch;
    const std::filesystem::path folder = scratch.path();
};

TEST_F(DebuggerWindow, PauseButtonAndF4WithRepeatToggle) {
    ui->idle(2);
    ASSERT_TRUE(ui->click("Pause (F4)"));
    EXPECT_TRUE(debugger.paused);
    ASSERT_TRUE(ui->click("Resume (F4)"));
    EXPECT_FALSE(debugger.paused);

    ImGuiIO& io = ImGui::GetIO();
    Lumara::imgui::addFunctionKeyEvent(io, 4, true);
    ui->frame();
    EXPECT_TRUE(debugger.paused);
    // Held past the repeat delay, the key toggles again at the repeat rate.
    int toggles = 0;
    bool last = debugger.paused;
    for (int i = 0; i < 40; i++) {
        ui->frame();
        toggles += debugger.paused != last ? 1 : 0;
        last = debugger.paused;
    }
    EXPECT_GT(toggles, 1);
    Lumara::imgui::addFunctionKeyEvent(io, 4, false);
    ui->frame();
    const bool released = debugger.paused;
    ui->idle(10);
    EXPECT_EQ(debugger.paused, released);
    // F1 is not the pause key.
    Lumara::imgui::addFunctionKeyEvent(io, 1, true);
    ui->frame();
    Lumara::imgui::addFunctionKeyEvent(io, 1, false);
    EXPECT_EQ(debugger.paused, released);
}

TEST_F(DebuggerWindow, ViewLimitsAreClampedToTheFrame) {
    // Without pairs the framebuffer slider holds only -1.
    debugger.viewFramebufferIndex = 3;
    ui->frame();
    EXPECT_EQ(debugger.viewFramebufferIndex, -1);

    fillFrame();
    debugger.viewFramebufferIndex = 7;
    debugger.viewDrawCallIndex = 40;
    ui->frame();
    EXPECT_EQ(debugger.viewFramebufferIndex, 2);
    EXPECT_EQ(debugger.viewDrawCallIndex, 6); // the slider reaches the draw-call count itself
    EXPECT_TRUE(ui->shows("Draw calls: 6"));
    EXPECT_TRUE(ui->shows("Framebuffer Pairs: 3"));
}

TEST_F(DebuggerWindow, ViewDepthBufferIsDisabledWithoutAViewedFramebuffer) {
    fillFrame();
    ui->idle(2);
    ASSERT_TRUE(ui->click("View Depth Buffer"));
    EXPECT_FALSE(debugger.viewDepthBuffer);

    debugger.viewFramebufferIndex = 1;
    ui->idle(2);
    ASSERT_TRUE(ui->click("View Depth Buffer"));
    EXPECT_TRUE(debugger.viewDepthBuffer);
    EXPECT_EQ(debugger.viewFramebufferAddress, frameData.pair(1).depthImageAddress);
}

TEST_F(DebuggerWindow, BlenderWarningOpensExactlyThePathToItsDrawCall) {
    fillFrame();
    Lumara::Workload::Warning warning;
    warning.kind = Lumara::Workload::Warning::BlenderWithoutFastPath;
    warning.message = "Unable to provide a fast rendering path for blender with non-standard behavior. The "
                      "render mode might not be intentional.";
    warning.position[0] = 1;
    warning.position[1] = 0;
    warning.position[2] = 2;
    frameData.workload.warnings.push_back(warning);
    debugger.focusLoadOperation = 5;
    debugger.focusTile = 6;

    // Pair 0 open first: the warning closes it again.
    ui->idle(2);
    ASSERT_TRUE(ui->click("Framebuffers #0"));
    EXPECT_EQ(count("Perspective #0"), 1u);
    ASSERT_TRUE(ui->click("Warnings"));
    ASSERT_TRUE(ui->click(warning.message));
    EXPECT_EQ(debugger.focusLoadOperation, -1);
    EXPECT_EQ(debugger.focusTile, -1);
    EXPECT_FALSE(debugger.focusRequested); // taken by the frame that drew it

    EXPECT_EQ(count("Perspective #0"), 1u); // only pair 1's projection is open
    EXPECT_EQ(count("Call #0"), 1u);
    EXPECT_EQ(count("Call #2"), 1u);
    EXPECT_EQ(count("Create draw call mod"), 1u); // only call 2 is open
    const auto opened = ui->find("Create draw call mod");
    const auto header = ui->find("Call #2");
    ASSERT_TRUE(opened && header);
    EXPECT_GT(opened->min.y, header->min.y);
}

TEST_F(DebuggerWindow, DrawCallButtonsPromoteAndDumpShaders) {
    frameData.addPair();
    frameData.addProjection(Projection::Rectangle);
    Lumara::DrawCall call;
    call.combineL = 0x00121824;
    call.otherModeH = 0x00100000;
    call.shaderDescription = {call.combineL, call.combineH, call.otherModeL, call.otherModeH, 0};
    call.tileIndex = 0;
    call.tileCount = 2;
    frameData.addCall(call);
    frameData.workload.drawCallTiles.resize(2);
    frameData.workload.drawCallTiles[1].texture = 0x1234;
    debugger.focusCall = {0, 0, 0};
    debugger.focusRequested = true;
    ui->idle(2);

    ASSERT_TRUE(ui->click("Create draw call mod"));
    ASSERT_TRUE(promoted);
    EXPECT_EQ(*promoted, Lumara::drawCallModKey(frameData.workload, frameData.call(0, 0, 0)));
    EXPECT_EQ(promoted->tmemHashes[0], 0u);
    EXPECT_EQ(promoted->tmemHashes[1], 0x1234u);

    const Lumara::RasterShaderText text = Lumara::RasterShader::generateShaderText(call.shaderDescription);
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    dialog.answers = {folder / "vertex.hlsl", folder / "pixel.hlsl"};
    ASSERT_TRUE(ui->click("Dump Vertex Shader"));
    ASSERT_TRUE(ui->click("Dump Pixel Shader"));
    EXPECT_EQ(read(folder / "vertex.hlsl"), text.vertexText);
    EXPECT_EQ(read(folder / "pixel.hlsl"), text.pixelText);
    ASSERT_EQ(dialog.lastFilters.size(), 1u);
    EXPECT_EQ(dialog.lastFilters[0].name, "HLSL");
    // A cancelled dialog writes nothing.
    ASSERT_TRUE(ui->click("Dump Vertex Shader"));
    EXPECT_EQ(dialog.asked, 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);

    // Both buttons pressed in one frame: the mouse lets go over "Dump Pixel Shader" while "Dump Vertex
    // Shader" is activated from the navigation side (ImGui has one mouse, so this is the one way in).
    // One dialog, and the pixel text goes into its file.
    ImGuiIO& io = ImGui::GetIO();
    const auto pixelButton = ui->find("Dump Pixel Shader");
    const auto vertexButton = ui->find("Dump Vertex Shader");
    ASSERT_TRUE(pixelButton && vertexButton);
    io.MousePos = vertexButton->centre();
    ui->frame();
    const ImGuiID vertexId = ImGui::GetCurrentContext()->HoveredId;
    ASSERT_NE(vertexId, 0u);
    // The activation alone dumps the vertex text: it reaches the button.
    ui->idle(2);
    dialog.answers = {folder / "activated.hlsl"};
    ImGui::ActivateItem(vertexId);
    ui->frame();
    EXPECT_EQ(read(folder / "activated.hlsl"), text.vertexText);

    const int asked = dialog.asked;
    dialog.answers = {folder / "both.hlsl", folder / "second.hlsl"};
    io.MousePos = pixelButton->centre();
    ui->frame();
    io.MouseDown[0] = true;
    ui->frame();
    io.MouseDown[0] = false;
    ImGui::ActivateItem(vertexId);
    ui->frame();
    ui->idle(2);
    EXPECT_EQ(dialog.asked, asked + 1);
    EXPECT_EQ(read(folder / "both.hlsl"), text.pixelText);
    EXPECT_FALSE(std::filesystem::exists(folder / "second.hlsl"));
}

} // namespace debugger_window_test
