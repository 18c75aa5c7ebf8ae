// Screen updates: a present only when the registers or the shown image changed or the frame is
// presented early, the image copy by pixel size, the video history, Present Early, and the early
// present of a full sync, which takes the frame's own RDRAM bytes for no CPU writes. The image hash is
// checked against xxhsum over the copied bytes.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/debugger_snapshot.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/shaders/shader_library.h"
#include "tests/host/temp_folder.h"
#include "tests/support/recording_device.h"
#include "tests/support/xxhsum_oracle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace screen_update_test {

using Lumara::VI;

class ScreenUpdateTest : public testing::Test {
protected:
    static constexpr uint32_t rdramSize = 1024 * 1024;
    static constexpr uint32_t image = 0x10000;

    ScreenUpdateTest() {
        for (uint32_t a = 0; a < rdramSize; a++) rdram[a] = static_cast<uint8_t>(a * 31 + (a >> 9));
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.presentQueue = &presents;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        state.setup(services);
    }

    // 320 x 240 at the pixel type (2 16-bit, 3 32-bit), the image at `image`.
    static VI shown(uint32_t type, uint32_t at = image) {
        VI vi;
        vi.status = type;
        vi.width = 320;
        vi.origin = at + (type >= 2 ? 320u << (type - 2 + 1) : 0);
        vi.hStart = 0x006C02EC;
        vi.vStart = 0x002501FF;
        vi.xScale = 0x200;
        vi.yScale = 0x400;
        return vi;
    }

    const Lumara::Present& lastPresent() { return presents.slot(presents.previousWriteCursor()); }

    // A recording device with the framebuffer worker and the shader library that screen updates and
    // full syncs draw with.
    struct RecordingGPU {
        ferrin_recording::RecordingDevice device;
        Lumara::RenderWorker worker{&device, "Framebuffers", ferrin::RenderCommandListType::DIRECT};
        Lumara::ShaderLibrary library{false, false};
    };

    void useGPU(RecordingGPU& gpu) {
        Lumara::StateServices services = state.ext;
        services.framebufferGraphicsWorker = &gpu.worker;
        services.shaderLibrary = &gpu.library;
        state.setup(services);
    }

    // The framebuffers and scratch textures made on a test's device go before the device does.
    void releaseGPUObjects(const std::vector<uint32_t>& framebuffers) {
        state.framebufferManager.destroyFramebuffers(framebuffers);
        presents.operationsPool() = Lumara::ScratchTexturePool();
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize);
    uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::PresentQueue presents;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::UserConfiguration user;
    Lumara::State state{rdram.data(), &miInterrupt, {}, rdramSize};
};

TEST_F(ScreenUpdateTest, UnchangedRegistersPublishOnce) {
    const VI vi = shown(2);
    ASSERT_EQ(vi.framebufferAddress(), image);
    state.updateScreen(vi, false);
    state.updateScreen(vi, false);
    EXPECT_EQ(presents.publishedCount(), 1u);
    EXPECT_EQ(state.framesSinceVIChange, 1u);
    EXPECT_EQ(state.viHistory.intervals[state.viHistory.newestInterval], 1u);
    const Lumara::Present& present = lastPresent();
    EXPECT_EQ(present.id, 1u);
    EXPECT_EQ(present.workloadId, 0u);
    EXPECT_EQ(present.repeat, 0u);
    EXPECT_FALSE(present.vi.differs(vi));
}

TEST_F(ScreenUpdateTest, ImageChangePublishesAndRecordsAnInterval) {
    const VI vi = shown(2);
    state.updateScreen(vi, false);
    state.updateScreen(vi, false);
    rdram[image + 100] ^= 0xFF; // the CPU drew into the shown image
    state.updateScreen(vi, false);
    EXPECT_EQ(presents.publishedCount(), 2u);
    EXPECT_EQ(state.viHistory.intervals[state.viHistory.newestInterval], 2u);
    EXPECT_EQ(state.framesSinceVIChange, 0u);
    EXPECT_EQ(lastPresent().id, 2u);
}

TEST_F(ScreenUpdateTest, ImageCopySizeFollowsThePixelSize) {
    const struct {
        uint32_t type;
        size_t bytes;
    } cases[] = {{2, 153600}, {3, 307200}, {0, 0}, {1, 0}};
    zanth_test::TempFolder folder;
    for (const auto& c : cases) {
        const uint64_t published = presents.publishedCount();
        state.updateScreen(shown(c.type), false);
        EXPECT_EQ(presents.publishedCount(), published + 1) << c.type; // the registers changed
        const Lumara::Present& present = lastPresent();
        ASSERT_EQ(present.imageBytes.size(), c.bytes) << c.type;
        if (c.bytes == 0) continue;
        EXPECT_TRUE(std::equal(present.imageBytes.begin(), present.imageBytes.end(), rdram.begin() + image));
        const std::filesystem::path file = folder.path() / "image.bin";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(rdram.data() + image), static_cast<std::streamsize>(c.bytes));
        EXPECT_EQ(state.lastScreenHash, zanth_test::xxhsumOfFile(file)) << c.type;
    }
}

TEST_F(ScreenUpdateTest, ImagePastRDRAMIsNotCopied) {
    state.updateScreen(shown(3, rdramSize - 1000), false);
    EXPECT_EQ(presents.publishedCount(), 1u); // the registers changed
    EXPECT_TRUE(lastPresent().imageBytes.empty());
    state.updateScreen(shown(3, 0xFFFFF000), false);
    EXPECT_EQ(presents.publishedCount(), 2u);
    EXPECT_TRUE(lastPresent().imageBytes.empty());
}

TEST_F(ScreenUpdateTest, EarlyPresentLeavesTheHistory) {
    const VI vi = shown(2);
    state.updateScreen(vi, true);
    state.updateScreen(vi, true);
    EXPECT_EQ(presents.publishedCount(), 2u);
    EXPECT_FALSE(state.lastVI.differs(VI{}));
    EXPECT_EQ(state.viHistory.newest, 0u);
    EXPECT_EQ(state.viHistory.newestInterval, 0u);
}

TEST_F(ScreenUpdateTest, PresentEarlyModeStopsAfterTheVideoBookkeeping) {
    enhancement.presentationMode = Lumara::EnhancementConfiguration::PresentationMode::PresentEarly;
    const VI vi = shown(2);
    state.updateScreen(vi, false);
    EXPECT_EQ(presents.publishedCount(), 0u);
    EXPECT_FALSE(state.lastVI.differs(vi));
    EXPECT_FALSE(state.viHistory.current().differs(vi));
    // The present thread reading presents itself turns Present Early off.
    presents.statusFlags = Lumara::PresentQueue::readingStatusBit;
    state.updateScreen(vi, false);
    EXPECT_EQ(presents.publishedCount(), 1u);
}

TEST_F(ScreenUpdateTest, FullSyncPresentsEarlyWhenAPairDrewTheShownImage) {
    enhancement.presentationMode = Lumara::EnhancementConfiguration::PresentationMode::PresentEarly;
    const VI vi = shown(2);
    state.updateScreen(vi, false); // bookkeeping only
    ASSERT_EQ(presents.publishedCount(), 0u);
    state.rdp->setColorImage(0, 2, 320, 0x20000); // drawn first, not shown
    state.rdp->checkFramebufferPair();
    state.currentFramebufferPair().addProjection(0, Lumara::Projection::Rectangle);
    state.workload().addFramebufferPair(image, 0, 2, 320, 0);
    state.fullSync();
    EXPECT_EQ(presents.publishedCount(), 1u);
    EXPECT_EQ(lastPresent().workloadId, 1u);
    EXPECT_EQ(lastPresent().imageBytes.size(), 153600u);
    EXPECT_EQ(state.viHistory.newest, 1u); // an early present adds nothing
    // No pair drew the shown image: nothing is presented.
    state.workload().addFramebufferPair(0x30000, 0, 2, 320, 0);
    state.fullSync();
    EXPECT_EQ(presents.publishedCount(), 1u);
}

// A frame that drew the shown image changed its RDRAM bytes, as the write-back of a frame rendered to
// RAM does: the full sync's early present must not take them for CPU writes and upload the image
// again, which would draw the console-resolution picture over the frame the present shows.
TEST_F(ScreenUpdateTest, TheEarlyPresentTakesTheFramesOwnBytesForNoCPUWrites) {
    RecordingGPU gpu;
    useGPU(gpu);
    enhancement.presentationMode = Lumara::EnhancementConfiguration::PresentationMode::PresentEarly;
    const VI vi = shown(2);
    state.updateScreen(vi, false); // bookkeeping only
    Lumara::Framebuffer& framebuffer = state.framebufferManager.get(image, 2, 320, 240);
    framebuffer.maxBytes = 320 * 2 * 240;
    framebuffer.maxHeight = 240;
    for (uint32_t a = image; a < image + framebuffer.maxBytes; a += 7) rdram[a] ^= 0x5A;
    state.workload().addFramebufferPair(image, 0, 2, 320, 0);
    state.fullSync();
    ASSERT_EQ(presents.publishedCount(), 1u) << "the frame drew the shown image: it is presented early";
    EXPECT_TRUE(lastPresent().framebufferOperations.empty()) << "the frame's own bytes were uploaded";

    // A CPU write after the full sync still reaches the next screen update that presents.
    enhancement.presentationMode = Lumara::EnhancementConfiguration{}.presentationMode;
    rdram[image + 100] ^= 0xFF;
    state.updateScreen(vi, false);
    EXPECT_EQ(lastPresent().framebufferOperations.size(), 1u);
    releaseGPUObjects({image});
}

TEST_F(ScreenUpdateTest, AShownFramebufferTheCPUWroteIsUploadedForThePresent) {
    RecordingGPU gpu;
    useGPU(gpu);
    Lumara::Framebuffer& framebuffer = state.framebufferManager.get(image, 2, 320, 240);
    framebuffer.maxBytes = 320 * 2 * 240;

    state.updateScreen(shown(2), false);
    ASSERT_EQ(lastPresent().framebufferOperations.size(), 1u) << "the first image is new";
    state.updateScreen(shown(2), false);
    rdram[image + 100] ^= 0xFF;
    state.updateScreen(shown(2), false);
    const auto& operations = lastPresent().framebufferOperations;
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].kind, Lumara::FramebufferOperation::WriteChanges);
    EXPECT_EQ(operations[0].writeChanges.address, image);
    EXPECT_NE(presents.operationsPool().find(operations[0].writeChanges.scratchTextureId), nullptr)
        << "the present thread draws the changes from its own pool";
    EXPECT_NE(state.framebufferManager.find(image), nullptr) << "the screen update drops nothing";

    // An image that no pair drew is not tracked: nothing to upload.
    state.updateScreen(shown(2, image + 0x40000), false);
    EXPECT_TRUE(lastPresent().framebufferOperations.empty());
    releaseGPUObjects({image});
}

// The shown framebuffer is uploaded when its own RDRAM bytes changed, below the shown image too, and
// only when it has the screen's width and pixel size; such an upload alone publishes a present and
// records no interval.
TEST_F(ScreenUpdateTest, OnlyAShownFramebufferOfTheScreensShapeIsUploadedWhenItsBytesChange) {
    RecordingGPU gpu;
    useGPU(gpu);
    // Drawn 300 lines tall once: its bytes reach past the 240 lines shown.
    Lumara::Framebuffer& framebuffer = state.framebufferManager.get(image, 2, 320, 300);
    framebuffer.maxBytes = 320 * 2 * 300;
    const uint32_t wide = image + 0x60000;
    state.framebufferManager.get(wide, 2, 640, 240).maxBytes = 640 * 2 * 240;

    state.updateScreen(shown(2), false);
    ASSERT_EQ(lastPresent().framebufferOperations.size(), 1u) << "the first image is new";
    const uint64_t published = presents.publishedCount();
    const uint32_t interval = state.viHistory.intervals[state.viHistory.newestInterval];
    rdram[image + 320 * 2 * 260] ^= 0xFF; // below the shown lines
    state.updateScreen(shown(2), false);
    EXPECT_EQ(presents.publishedCount(), published + 1) << "the upload is presented";
    ASSERT_EQ(lastPresent().framebufferOperations.size(), 1u);
    EXPECT_EQ(lastPresent().framebufferOperations[0].kind, Lumara::FramebufferOperation::WriteChanges);
    EXPECT_EQ(state.viHistory.intervals[state.viHistory.newestInterval], interval) << "no interval for an upload";
    EXPECT_EQ(state.framesSinceVIChange, 1u);
    state.updateScreen(shown(2), false);
    EXPECT_EQ(presents.publishedCount(), published + 1) << "the hash was kept: nothing changed since";

    // A framebuffer twice the screen's width at the shown address is not the shown image.
    rdram[wide + 8] ^= 0xFF;
    state.updateScreen(shown(2, wide), false);
    EXPECT_TRUE(lastPresent().framebufferOperations.empty());
    releaseGPUObjects({image, wide});
}

// The debugger as the state sees it: paused or not, counting the snapshots it hands over.
class ScriptedDebugger : public Lumara::DebuggerSnapshot {
public:
    bool paused = false;
    mutable std::vector<bool> workloadRepeats;
    bool isPaused() const override { return paused; }
    void copySnapshot(Lumara::Workload& workload, bool repeat) const override {
        workload.pauseWeight = 0.25f;
        workloadRepeats.push_back(repeat);
    }
    void copySnapshot(Lumara::Present& present) const override {
        present.alternativeAddress = 0x4000;
        present.alternativeValid = true;
    }
};

class PausedScreenUpdateTest : public ScreenUpdateTest {
protected:
    PausedScreenUpdateTest() {
        user.developerMode = true;
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.presentQueue = &presents;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        services.debugger = &debugger;
        services.developerFrame = [this](Lumara::Workload& workload) {
            drawnOn.push_back(&workload);
            if (resumeInFrame) debugger.paused = false;
        };
        state.setup(services);
    }

    ScriptedDebugger debugger;
    std::vector<Lumara::Workload*> drawnOn;
    bool resumeInFrame = false;
};

TEST_F(PausedScreenUpdateTest, PausedBeforeTheFirstFrameReadsNoRegisters) {
    debugger.paused = true;
    state.updateScreen(shown(2), false);
    EXPECT_EQ(presents.publishedCount(), 0u);
    EXPECT_TRUE(drawnOn.empty());
}

TEST_F(PausedScreenUpdateTest, APausedUpdateDrawsTheLastFrameAgainWithTheDebuggersSettings) {
    const VI first = shown(2);
    state.updateScreen(first, false);
    ASSERT_EQ(presents.publishedCount(), 1u);
    EXPECT_TRUE(lastPresent().alternativeValid); // every present carries the viewed framebuffer
    EXPECT_EQ(lastPresent().alternativeAddress, 0x4000u);
    // A frame was handed over and both threads are done with it.
    state.workloadCounter = 1;
    state.lastWorkloadCursor = 0;
    queue.setProcessedWorkloadId(1);
    presents.setProcessedPresentId(1);

    debugger.paused = true;
    state.updateScreen(shown(3), false);
    Lumara::Workload& last = queue.workloads()[0];
    ASSERT_EQ(drawnOn, std::vector<Lumara::Workload*>{&last});
    EXPECT_EQ(debugger.workloadRepeats, std::vector<bool>{true});
    EXPECT_EQ(last.repeat, 1u);
    EXPECT_EQ(last.id, 2u);
    EXPECT_EQ(last.pauseWeight, 0.25f);
    const Lumara::Present& repeated = presents.slot(0);
    EXPECT_EQ(repeated.repeat, 1u);
    EXPECT_EQ(repeated.workloadId, 2u); // it waits for the repeated workload's image
    EXPECT_FALSE(repeated.vi.differs(first)); // the registers were not read
    EXPECT_FALSE(state.lastVI.differs(first));

    // Resumed in the editor's frame: the update goes on and reads the new registers.
    queue.setProcessedWorkloadId(2);
    presents.setProcessedPresentId(2);
    resumeInFrame = true;
    state.updateScreen(shown(3), false);
    EXPECT_EQ(drawnOn.size(), 2u);
    EXPECT_FALSE(state.lastVI.differs(shown(3)));
}

} // namespace screen_update_test
