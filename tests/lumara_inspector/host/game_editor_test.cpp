// The "Game editor" window driven as a developer would, on an inspector without a render back end:
// the configuration hand-over with its change marks and validation, texture dumping, and the Render
// tab's figures.
#include "lumara/inspector/game_editor.h"
#include "lumara/inspector/inspector.h"
#include "lumara/inspector/inspector_toggle.h"
#include "tests/lumara_inspector/imgui_harness.h"
#include "tests/support/recording_device.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/textures/texture_cache.h"
#include "tests/host/temp_folder.h"
#include "tests/lumara_inspector/scripted_file_dialog.h"
#include "tests/lumara_debugger/debugger_workload.h"
#include "lumara/inspector/draw_call_mod_key.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <mutex>

namespace game_editor_test {

using Lumara::GameEditorContext;
using Lumara::UserConfiguration;

// Opens an inspector on a recording device and draws the editor through the harness. The context
// points at the fixture's own members, so a test changes a member, lets a frame run and reads the
// outcome from the members or from the shared settings, which are read under their mutex.
class GameEditorTest : public testing::Test {
protected:
    void SetUp() override {
        device.description.vendor = 0x10005;
        // The vendor and driver values and the two opposite capability flags come back as text in
        // the Render tab test, so a change here has to be made there too.
        device.description.driverVersion = 0x0000000100020003ull;
        device.capabilities.descriptorIndexing = true;
        device.capabilities.presentWait = false;
        Lumara::InspectorOpening opening;
        opening.developerMode = true;
        opening.presentQueue = &queue;
        opening.device = &device;
        opening.graphicsAPI = 1; // Vulkan, but without a swap chain: no render back end
        opening.inspectorOpened = &opened;
        // The editor draws nothing while the queue has no inspector, so the inspector has to be
        // opened before the harness runs its first frame. This also raises the opened flag.
        Lumara::toggleInspector(opening);

        context.presentQueue = &queue;
        context.userConfig = &config;
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.sharedResources = &shared;
        context.inspectorOpened = &opened;
        context.userConfigChanged = &changed;
        context.hardwareResolve = &hardwareResolve;
        context.textureDumpFolder = &dumpFolder;
        context.dumpedHashes = &dumpedHashes;
        harness = std::make_unique<zanth::test::ImGuiHarness>(zanth::test::ImGuiHarness::DrivenFrames{},
                                                              [this] { editor.draw(context); });
        // The window has no size of its own: a saved layout gives it room for its widest labels.
        ImGui::LoadIniSettingsFromMemory("[Window][Game editor]\nPos=0,0\nSize=1000,1000\n");
        // These frames apply the layout and let the editor see the opened flag, so tests start
        // with the window laid out and the flag already lowered.
        harness->idle(3);
    }
    void TearDown() override {
        // Also runs after a test that has removed the inspector itself, so neither step may count
        // on one still being there.
        harness.reset();
        queue.setInspector(nullptr);
    }

    // Picks `item` from the combo `label`.
    void choose(const char* label, const char* item) {
        const auto combo = harness->fieldLeftOf(label);
        // A failed assertion here leaves only this helper. The calling test goes on, so its own
        // expectations have to catch a choice that was not made.
        ASSERT_TRUE(combo) << label;
        harness->clickAt(*combo);
        // The open list is drawn over the window, so the topmost match is the list's entry even
        // when the same text also stands in a control beneath it.
        const auto entry = harness->findTopmost(item);
        ASSERT_TRUE(entry) << item;
        harness->clickAt(entry->centre());
    }

    ferrin_recording::RecordingDevice device;
    Lumara::PresentQueue queue;
    bool opened = false;
    bool changed = false;
    // Starts on, so choosing "Disabled" is a real change and "Automatic" has to bring it back.
    bool hardwareResolve = true;
    UserConfiguration config;
    Lumara::EmulatorConfiguration emulator;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::SharedFrameResources shared;
    std::filesystem::path dumpFolder;
    std::set<std::uint64_t> dumpedHashes;
    GameEditorContext context;
    // Declared before the harness, whose callback draws it, so it is still alive when the harness
    // is destroyed.
    Lumara::GameEditor editor;
    std::unique_ptr<zanth::test::ImGuiHarness> harness;
};

TEST_F(GameEditorTest, TheWindowShowsItsFourTabsAndClearsTheOpenedFlag) {
    // Opening the inspector in the set-up raised this flag; finding it false shows that the editor
    // lowered it while drawing.
    EXPECT_FALSE(opened);
    for (const char* text : {"Game editor", "Configuration", "Textures", "Debugger", "Render",
                             "User Configuration (persistent)", "Emulator Configuration (not persistent)",
                             "Enhancement Configuration (not persistent)"}) {
        EXPECT_TRUE(harness->shows(text)) << text;
    }
    // Drawing every control without touching one must not count as a change to the user
    // configuration.
    EXPECT_FALSE(changed);
}

TEST_F(GameEditorTest, TheGraphicsApiTextsFollowTheRunningApi) {
    struct Case {
        UserConfiguration::GraphicsAPI api;
        bool restart;
        bool unavailable;
    };
    // The device runs as Vulkan. Automatic asks for no restart, D3D12 does, and Metal shows only
    // that it is unavailable, without the restart text.
    const Case cases[] = {
        {UserConfiguration::GraphicsAPI::Vulkan, false, false},
        {UserConfiguration::GraphicsAPI::Automatic, false, false},
        {UserConfiguration::GraphicsAPI::D3D12, true, false},
        {UserConfiguration::GraphicsAPI::Metal, false, true},
    };
    for (const Case& c : cases) {
        // Written straight into the configuration, so Metal stays in place and its text can be
        // seen. Picked from the combo, it would be validated into Automatic at once.
        config.graphicsAPI = c.api;
        harness->frame();
        EXPECT_EQ(harness->shows("You must restart the application for this change to be applied."), c.restart)
            << static_cast<int>(c.api);
        EXPECT_EQ(harness->shows("This API is not available on this platform!"), c.unavailable)
            << static_cast<int>(c.api);
    }
}

TEST_F(GameEditorTest, ChoosingMetalIsValidatedIntoAutomaticAndHandedOver) {
    // Starts from a value other than Automatic, so finding Automatic afterwards shows that the
    // choice was made and then validated.
    config.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan;
    harness->frame();
    choose("Graphics API", "Metal");
    EXPECT_EQ(config.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_TRUE(changed);
    std::lock_guard lock(shared.settingsMutex);
    EXPECT_EQ(shared.userConfiguration.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    // A hand-over raises the pending flag and leaves the applied flag alone; nothing in this test
    // takes the settings up, so that one stays false.
    EXPECT_TRUE(shared.settingsPending);
    EXPECT_FALSE(shared.targetsInvalid); // not a resolution control
    EXPECT_FALSE(shared.settingsApplied);
}

TEST_F(GameEditorTest, ADownsampleOf100IsClampedBeforeTheCopyAndShownClamped) {
    const auto field = harness->fieldLeftOf("Downsample Multiplier");
    ASSERT_TRUE(field);
    // The value field lies left of the two step buttons.
    harness->clickAt(ImVec2(field->x - 60.0f, field->y));
    harness->replaceText("100");
    // The typed 100 is cut to the limit of 32. The shared copy below holds 32 as well, so the
    // limit was applied before the copy was made.
    EXPECT_EQ(config.downsampleMultiplier, 32);
    {
        // Held only for this block, so the mutex is free again before the next click draws frames
        // that may hand settings over.
        std::lock_guard lock(shared.settingsMutex);
        EXPECT_EQ(shared.userConfiguration.downsampleMultiplier, 32);
    }
    // Once the field lets go of its edit text it shows the value.
    harness->clickAt(ImVec2(900.0f, 950.0f));
    EXPECT_TRUE(harness->shows("32"));
}

TEST_F(GameEditorTest, AResolutionControlInvalidatesTheTargets) {
    choose("Resolution Mode", "Original");
    EXPECT_EQ(config.resolution, UserConfiguration::Resolution::Original);
    std::lock_guard lock(shared.settingsMutex);
    // Changing the resolution makes the existing targets unusable, whereas the graphics API choice
    // in the test above leaves this flag false.
    EXPECT_TRUE(shared.targetsInvalid);
    EXPECT_EQ(shared.userConfiguration.resolution, UserConfiguration::Resolution::Original);
}

TEST_F(GameEditorTest, ForceBranchAloneMarksNothingUntilAMarkedControlChanges) {
    // The click toggles the switch, so the test only means something if it starts off.
    ASSERT_FALSE(enhancement.forceBranch);
    ASSERT_TRUE(harness->click("Force Branch"));
    EXPECT_TRUE(enhancement.forceBranch);
    {
        std::lock_guard lock(shared.settingsMutex);
        // The editor's own value has changed but the shared copy has not: this control alone
        // causes no hand-over.
        EXPECT_FALSE(shared.enhancementConfiguration.forceBranch);
    }
    EXPECT_FALSE(changed);
    // Scale LOD does mark a change, and the hand-over copies the whole enhancement configuration,
    // so the earlier Force Branch value travels along with it.
    ASSERT_TRUE(harness->click("Scale LOD"));
    std::lock_guard lock(shared.settingsMutex);
    EXPECT_TRUE(shared.enhancementConfiguration.forceBranch);
    EXPECT_TRUE(shared.enhancementConfiguration.scaleLOD);
    EXPECT_FALSE(changed); // the user configuration was not touched
}

TEST_F(GameEditorTest, EmulatorSwitchesReachTheSharedCopy) {
    ASSERT_TRUE(harness->click("Render to RAM"));
    // The switch starts on, so a single click turns it off, first in the editor's configuration
    // and then in the shared copy.
    EXPECT_FALSE(emulator.renderToRAM);
    std::lock_guard lock(shared.settingsMutex);
    EXPECT_FALSE(shared.emulatorConfiguration.renderToRAM);
}

TEST_F(GameEditorTest, HardwareResolveSetsTheShaderLibrarySwitchAtOnce) {
    // The value is written through the pointer in the context, so it can be read straight after
    // the choice without looking at the shared settings.
    choose("Hardware Resolve", "Disabled");
    EXPECT_FALSE(hardwareResolve);
    choose("Hardware Resolve", "Automatic");
    EXPECT_TRUE(hardwareResolve);
}

TEST_F(GameEditorTest, AntialiasingListsOnlyWhatTheDeviceSupportsAndIsDisabledWithoutSampleLocations) {
    int multisamplingUpdates = 0;
    context.updateMultisampling = [&] { ++multisamplingUpdates; };
    // Without sample locations the combo does not open.
    choose("Antialiasing", "None");
    // The helper needs "None" on the screen even with the list closed, so it is the absence of
    // another entry that shows the list did not open.
    EXPECT_FALSE(harness->findTopmost("MSAA 2X").has_value());

    // Capabilities are read anew while drawing, so one more frame is enough to make the combo
    // usable.
    device.capabilities.sampleLocations = true;
    harness->frame();
    choose("Antialiasing", "MSAA 4X");
    EXPECT_EQ(config.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    // Exactly one call: the attempt on the disabled combo above must not have asked for an update.
    EXPECT_EQ(multisamplingUpdates, 1);
}

TEST_F(GameEditorTest, StartingDumpingWithTheFolderPickerCancelledOnlyEmptiesTheDumpedSet) {
    ASSERT_TRUE(harness->click("Textures", "Configuration")); // the tab, not the group title
    dumpedHashes = {1, 2, 3};
    // An empty path is how the picker reports a cancelled dialog. The dumped set is emptied all
    // the same, but with no folder chosen no dumping begins.
    context.pickFolder = [] { return std::filesystem::path(); };
    ASSERT_TRUE(harness->click("Start dumping textures"));
    EXPECT_TRUE(dumpFolder.empty());
    EXPECT_TRUE(dumpedHashes.empty());

    context.pickFolder = [] { return std::filesystem::path("/tmp/dumps"); };
    // The button still carries its "Start" text after the cancelled attempt, so the same click can
    // be repeated with a real answer.
    ASSERT_TRUE(harness->click("Start dumping textures"));
    EXPECT_EQ(dumpFolder, std::filesystem::path("/tmp/dumps"));
    ASSERT_TRUE(harness->click("Stop dumping textures"));
    EXPECT_TRUE(dumpFolder.empty());
}

// The Textures tab over a texture cache on the recording device, with folder packs that hold only
// their database: what loads, what the single folder's defaults show, and unloading.
class GameEditorPacksTest : public GameEditorTest {
protected:
    void SetUp() override {
        GameEditorTest::SetUp();
        direct = std::make_unique<Lumara::RenderWorker>(&device, "Texture Direct", ferrin::RenderCommandListType::DIRECT);
        copy = std::make_unique<Lumara::RenderWorker>(&device, "Texture Copy", ferrin::RenderCommandListType::COPY);
        // The cache is given raw pointers to both workers, so they have to outlive it.
        cache = std::make_unique<Lumara::TextureCache>(direct.get(), copy.get(), 1, nullptr);
        context.debuggerServices.textureCache = cache.get();
        context.debuggerServices.fileDialog = &dialog;
        // Leaves the Textures tab open, so each test can begin with that tab's own buttons.
        ASSERT_TRUE(harness->click("Textures", "Configuration"));
    }
    void TearDown() override {
        // The base goes first, so the editor has stopped drawing before the cache its context
        // points to is released. The workers are members and last until after that.
        GameEditorTest::TearDown();
        cache.reset();
    }

    std::filesystem::path pack(const std::string& name) {
        const std::filesystem::path path = folder.path() / name;
        // Opening a file for writing does not create its folder, so the folder has to come first.
        std::filesystem::create_directories(path);
        // The temporary stream closes at the end of the statement, so the database is complete on
        // disk before the path is handed to a loader.
        std::ofstream(path / "lumara.json") << R"({"textures": []})";
        return path;
    }
    std::string pathLine(const std::filesystem::path& path) {
        return "Texture replacement path: " + path.string();
    }

    // Declared before the cache, so the folder with the packs is removed only after the cache is
    // gone.
    zanth_test::TempFolder folder;
    zanth::test::ScriptedFileDialog dialog;
    std::unique_ptr<Lumara::RenderWorker> direct;
    std::unique_ptr<Lumara::RenderWorker> copy;
    std::unique_ptr<Lumara::TextureCache> cache;
};

TEST_F(GameEditorPacksTest, LoadPacksWithTheFirstDialogCancelledLoadsNothing) {
    ASSERT_TRUE(harness->click("Load packs"));
    // One question only: the cancelled first dialog ends the picking instead of asking for another
    // pack.
    EXPECT_EQ(dialog.asked, 1);
    ASSERT_EQ(dialog.lastFilters.size(), 1u);
    EXPECT_EQ(dialog.lastFilters[0].name, "LMZ Files");
    // The unload button appears only once something is loaded, so its absence shows that no pack
    // was taken.
    EXPECT_FALSE(harness->shows("Unload textures"));
}

TEST_F(GameEditorPacksTest, ASingleFolderShowsItsEditableDefaultsUntilUnloaded) {
    const std::filesystem::path only = pack("only");
    context.pickFolder = [&] { return only; };
    ASSERT_TRUE(harness->click("Load directory"));
    EXPECT_TRUE(harness->shows(pathLine(only)));
    EXPECT_TRUE(harness->shows("Remove unused entries"));
    EXPECT_FALSE(harness->shows("Properties can only be edited when loading a texture pack as a single directory."));
    // No warning yet, because the pack's database names no operation and the default does not call
    // for one. It appears below, once Stall has been chosen.
    EXPECT_FALSE(harness->shows("Operation modes other than 'Stream' are not good for performance."));

    choose("Default Operation", "Stall");
    {
        // Held for the one read only, since the frames drawn afterwards may need the texture map
        // themselves.
        std::lock_guard lock(cache->textureMapMutex);
        EXPECT_EQ(cache->textureMap.replacementMap.database.config.defaultOperation, Lumara::ReplacementOperation::Stall);
    }
    harness->idle(2);
    EXPECT_TRUE(harness->shows("Operation modes other than 'Stream' are not good for performance."));
    EXPECT_TRUE(harness->shows("Only set this if you know what you're doing!"));

    ASSERT_TRUE(harness->click("Unload textures"));
    EXPECT_FALSE(harness->shows(pathLine(only)));
    EXPECT_FALSE(harness->shows("Unload textures"));
}

TEST_F(GameEditorPacksTest, LoadDirectoriesTakesEveryChosenFolderInOrderAndLocksTheDefaults) {
    const std::filesystem::path first = pack("first");
    const std::filesystem::path second = pack("second");
    // The empty last path ends the picking. The picker takes answers from the front, so it may be
    // asked three times: a fourth call would read from an empty list.
    std::vector<std::filesystem::path> answers = {first, second, {}};
    context.pickFolder = [&] {
        const std::filesystem::path next = answers.front();
        answers.erase(answers.begin());
        return next;
    };
    ASSERT_TRUE(harness->click("Load directories"));
    const auto firstLine = harness->find(pathLine(first));
    const auto secondLine = harness->find(pathLine(second));
    ASSERT_TRUE(firstLine && secondLine);
    // The lines are compared by height on the screen: the folder picked first has to stand above
    // the second.
    EXPECT_LT(firstLine->min.y, secondLine->min.y);
    EXPECT_TRUE(harness->shows("Properties can only be edited when loading a texture pack as a single directory."));
    EXPECT_FALSE(harness->shows("Remove unused entries"));
}

TEST_F(GameEditorTest, TheDebuggerTabDrawsTheDebuggerOverTheGivenWorkload) {
    Lumara::Workload workload;
    Lumara::VI vi;
    context.workload = &workload;
    context.vi = &vi;
    ASSERT_TRUE(harness->click("Debugger", "Configuration"));
    ASSERT_TRUE(harness->click("Pause (F4)"));
    // The button switches the debugger's own state, and its text then offers the opposite action.
    EXPECT_TRUE(editor.debugger.paused);
    EXPECT_TRUE(harness->shows("Resume (F4)"));

    // Opening the inspector turns the free camera off.
    editor.debugger.camera.enabled = true;
    opened = true;
    // One frame both reacts to the flag and lowers it again, so the camera is switched off once
    // for each opening and can be turned back on afterwards.
    harness->idle(1);
    EXPECT_FALSE(editor.debugger.camera.enabled);
    EXPECT_FALSE(opened);
}

// "Create draw call mod" on the debugger's focused draw call reaches the editor of the renderer's
// draw-call library: its next new preset matches exactly that draw call, and the "Draw call library"
// window, not drawn before, opens with the name popup, whose name makes the preset.
TEST_F(GameEditorTest, CreateDrawCallModHandsTheDrawCallToTheDrawCallLibraryEditor) {
    Lumara::PresetLibraries presets;
    context.presets = &presets;
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    frame.addProjection(Lumara::Projection::Rectangle);
    Lumara::DrawCall call;
    call.combineL = 0x00121824;
    call.shaderDescription = {call.combineL, call.combineH, call.otherModeL, call.otherModeH, 0};
    // The call uses one tile, the first in the workload's list. The texture value 0x5678 given to
    // that tile below is what has to turn up as the first hash of the promoted key.
    call.tileIndex = 0;
    call.tileCount = 1;
    frame.addCall(call);
    frame.workload.drawCallTiles.resize(1);
    frame.workload.drawCallTiles[0].texture = 0x5678;
    Lumara::VI vi;
    context.workload = &frame.workload;
    context.vi = &vi;
    // As the pick popup leaves it when a draw call was chosen: the Debugger tab opens on that call.
    editor.debugger.focusCall = {0, 0, 0};
    editor.debugger.focusRequested = true;
    harness->idle(); // the window scrolls the call to its top over a few frames

    // Makes sure the library window is not open beforehand, so that its appearance later can be
    // put down to the button.
    ASSERT_FALSE(harness->shows("Draw call library"));
    ASSERT_TRUE(harness->click("Create draw call mod"));
    const Lumara::PresetDrawCall& promoted = editor.drawCallLibraryEditor.templatePreset;
    // The expected key is worked out here from the workload itself, so the template is compared
    // with the draw call and not with another value held by the editor.
    const Lumara::DrawCallKey key = Lumara::drawCallModKey(frame.workload, frame.call(0, 0, 0));
    EXPECT_EQ(promoted.key, key);
    EXPECT_EQ(promoted.key.tmemHashes[0], 0x5678u);
    EXPECT_EQ(promoted.mask.attribute, Lumara::DrawCallMask::allSet().attribute);

    // The library window and its popup need frames of their own after the click before their text
    // can be found.
    harness->idle(2);
    EXPECT_TRUE(harness->shows("Draw call library"));
    ASSERT_TRUE(harness->shows("Please enter a valid name.")) << "the name popup opened empty";
    const auto ok = harness->find("OK");
    ASSERT_TRUE(ok);
    harness->clickAt(ImVec2(ok->min.x + 20.0f, ok->centre().y - ImGui::GetFrameHeightWithSpacing()));
    harness->replaceText("door");
    ASSERT_TRUE(harness->click("OK"));
    ASSERT_TRUE(presets.drawCalls.presetMap.contains("door"));
    EXPECT_EQ(presets.drawCalls.presetMap.at("door").key, key);
    ASSERT_TRUE(harness->click("door"));
    EXPECT_TRUE(harness->shows("Material preset")) << "the chosen preset's properties";
}

// The gizmo layer works in the view the game's image is drawn with: the frame's first perspective
// projection, or the free camera's while it flies.
TEST_F(GameEditorTest, TheGizmoLayerTakesTheFramesPerspectiveViewOrTheFreeCamerasView) {
    zanth::test::DebuggerWorkload frame;
    frame.addPair();
    // The rectangle projection comes first on purpose: the layer has to pass over it and take the
    // second one, whose matrices stand at index 1.
    frame.addProjection(Lumara::Projection::Rectangle, 0);
    frame.addProjection(Lumara::Projection::Perspective, 1);
    Lumara::Matrix4 gameView = Lumara::Matrix4::identity();
    gameView.m[12] = -3.0f; // the eye at x 3
    Lumara::Matrix4 projection = Lumara::Matrix4::identity();
    // A vertical entry of 2 sees half a unit up and half a unit down at distance 1, so the view is
    // 1.0 high there, the scale expected below.
    projection.m[5] = 2.0f;
    frame.workload.viewMatrices = {Lumara::Matrix4::identity(), gameView};
    frame.workload.projMatrices = {Lumara::Matrix4::identity(), projection};
    context.workload = &frame.workload;
    harness->idle(1);
    // Takes the inspector lock on each call and returns a copy, so the values can be read after
    // the lock has been released.
    const auto appData = [this] {
        auto lock = queue.lockInspector();
        return dynamic_cast<Lumara::Inspector*>(queue.inspector())->gizmos().appData();
    };
    EXPECT_FLOAT_EQ(appData().viewOrigin.x, 3.0f);
    EXPECT_FLOAT_EQ(appData().projectionScaleY, 1.0f);
    // The game's view matrix only moves the eye and does not turn it, so the view still looks
    // along negative z.
    EXPECT_FLOAT_EQ(appData().viewDirection.z, -1.0f);

    editor.debugger.camera.viewMatrix = Lumara::Matrix4::identity();
    editor.debugger.camera.viewMatrix.m[13] = 5.0f; // the eye at y -5
    editor.debugger.camera.projMatrix = projection;
    editor.debugger.camera.enabled = true;
    harness->idle(1);
    // The x of 3 from the game's view is gone, which shows that the camera's view replaces it and
    // is not added to it.
    EXPECT_FLOAT_EQ(appData().viewOrigin.x, 0.0f);
    EXPECT_FLOAT_EQ(appData().viewOrigin.y, -5.0f);
}

TEST_F(GameEditorTest, TheRenderTabShowsAveragesPoolFiguresAndDeviceFacts) {
    Lumara::ProfilingTimer present(4);
    Lumara::ProfilingTimer workload(4);
    // Fills all four places of the ring with 2 ms, so the average is 2 ms, and 1000 / 2 gives the
    // 500 FPS expected below.
    for (int i = 0; i < 4; ++i) present.logValue(2.0);
    workload.logValue(40.0); // 10 ms on average over the ring of four
    context.timers[GameEditorContext::Present] = &present;
    context.timers[GameEditorContext::Workload] = &workload;
    // One and a half times 1048576 bytes, shown as "1.5 MB"; the limit on the next line is a whole
    // 512 MB and is shown without a decimal.
    context.replacementPoolUsed = 3 * 1048576 / 2;
    context.replacementPoolLimit = 512ull * 1048576;
    // The time is given in microseconds: 2500 becomes the 2.5 ms shown in the tab.
    context.averageStreamLoadTime = [] { return std::uint64_t{2500}; };
    context.specializedShaders = [] { return std::uint64_t{7}; };
    std::atomic<bool> only{false};
    std::atomic<bool> visible{true};
    context.ubershadersOnly = &only;
    context.ubershadersVisible = &visible;
    context.displayRefreshRate = 60;
    ASSERT_TRUE(harness->click("Render"));

    for (const char* text :
         {"Frametimes", "Average Present (OS): 2.000000ms (500.0 FPS)", "Average Workload: 10.000000ms (100.0 FPS)",
          "Texture Pool Used: 1.5 MB", "Texture Pool Cached: 0.0 MB", "Texture Pool Limit: 512 MB",
          "Average Texture Stream: 2.500000ms", "Specialized Shaders: 7", "Graphics API: Vulkan",
          "Display Refresh Rate (OS): 60", "Vendor ID: 0x00010005", "Driver Version: 0x0000000100020003",
          "Descriptor Indexing: 1", "Present Wait: 0", "Prefer HDR: 0"}) {
        EXPECT_TRUE(harness->shows(text)) << text;
    }
    EXPECT_FALSE(harness->shows("Display Refresh Rate (RHI): 0"));
    // The "Update Screen (API)" line starts hidden, the others shown.
    EXPECT_FALSE(Lumara::plot::isHidden("Frametimes", "Present"));

    ASSERT_TRUE(harness->click("Ubershaders Only"));
    // The checkbox writes through the pointer to the atomic, and the visibility flag beside it
    // must keep its value.
    EXPECT_TRUE(only.load());
    EXPECT_TRUE(visible.load());
}

TEST_F(GameEditorTest, TheUpdateScreenApiLineStartsHiddenAndTheLegendShowsIt) {
    Lumara::ProfilingTimer api(4);
    context.timers[GameEditorContext::UpdateScreenAPI] = &api;
    ASSERT_TRUE(harness->click("Render"));
    // The hidden state is kept by plot title and line name, so both texts have to match what the
    // tab draws.
    EXPECT_TRUE(Lumara::plot::isHidden("Frametimes", "Update Screen (API)"));
    // A click on a line's name in the legend switches that line between hidden and shown.
    ASSERT_TRUE(harness->click("Update Screen (API)"));
    EXPECT_FALSE(Lumara::plot::isHidden("Frametimes", "Update Screen (API)"));
}

// Without saved settings the window first opens inside a 1280 x 720 game window: all of it on the
// display, its labels whole, and the buttons at the bottom of the Textures tab in sight.
TEST(GameEditorFirstUse, TheWindowFitsA720PixelGameWindowWithItsLabelsWhole) {
    // Does without the fixture, because its set-up loads a saved layout and this test is about the
    // size the window picks for itself.
    ferrin_recording::RecordingDevice device;
    Lumara::PresentQueue queue;
    bool opened = false;
    Lumara::InspectorOpening opening;
    opening.developerMode = true;
    opening.presentQueue = &queue;
    opening.device = &device;
    opening.graphicsAPI = 1;
    opening.inspectorOpened = &opened;
    Lumara::toggleInspector(opening);
    UserConfiguration config;
    GameEditorContext context;
    // Only the queue and the user configuration are supplied, so the editor has to draw with the
    // rest of the context left at its defaults.
    context.presentQueue = &queue;
    context.userConfig = &config;
    Lumara::GameEditor editor;
    auto harness = std::make_unique<zanth::test::ImGuiHarness>(zanth::test::ImGuiHarness::DrivenFrames{},
                                                              [&] { editor.draw(context); });
    const ImVec2 display(1280.0f, 720.0f);
    // Set before the first frame is drawn, since the window takes its first position and size from
    // the display it finds then.
    ImGui::GetIO().DisplaySize = display;
    harness->idle(3);

    // Looks up the window ImGui keeps under this title, to compare its real edges with the display
    // on all four sides.
    const ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->Pos.x, 0.0f);
    EXPECT_GE(window->Pos.y, 0.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, display.x);
    EXPECT_LE(window->Pos.y + window->Size.y, display.y);
    for (const char* label : {"Graphics API", "Resolution Mode", "Downsample Multiplier", "Aspect Ratio Mode",
                              "Extended GBI Aspect Ratio Mode", "Refresh Rate Mode", "Hardware Resolve"})
        EXPECT_TRUE(harness->shows(label)) << label;

    ASSERT_TRUE(harness->click("Textures", "Configuration"));
    const auto loadPack = harness->find("Load pack");
    const auto loadDirectories = harness->find("Load directories");
    ASSERT_TRUE(loadPack && loadDirectories);
    // The lowest row of buttons has to end inside the window, or a user would need to scroll to
    // find it.
    EXPECT_LE(loadDirectories->max.y, window->Pos.y + window->Size.y);

    harness.reset();
    queue.setInspector(nullptr);
}

TEST_F(GameEditorTest, NothingIsDrawnOrHandedOverWhileTheInspectorIsClosed) {
    queue.setInspector(nullptr);
    // 100 is above the limit of 32, so any validation would leave a visible mark on it.
    config.downsampleMultiplier = 100;
    // Called directly and not through the harness, since there is no inspector left to build a
    // frame with. The call has to return without touching the configuration.
    editor.draw(context);
    EXPECT_EQ(config.downsampleMultiplier, 100);
    EXPECT_FALSE(changed);
}

} // namespace game_editor_test
