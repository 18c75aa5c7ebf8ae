// The check for CPU writes into framebuffers: once at the first display list after a full sync, the
// frame's snapshots are taken and a framebuffer whose bytes changed since the full sync is uploaded
// and, written over wholly, dropped and handed to the next pair to close.
#include "state_fixture.h"

#include "lumara/frame/render_worker.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

namespace lumara_test {
namespace framebuffer_writes_test {

class FramebufferWritesTest : public StateTest {
protected:
    // A 320 x 8 16-bit framebuffer at 0x1000, registered as a closed pair would.
    Lumara::Framebuffer& registerFramebuffer() {
        Lumara::Framebuffer& framebuffer = state.framebufferManager.get(0x1000, 2, 320, 8);
        framebuffer.maxBytes = 320 * 2 * 8;
        return framebuffer;
    }

    // The manager's GPU objects were made on the fixture's device: they go first.
    void TearDown() override {
        state.framebufferManager.destroyFramebuffers({0x1000});
        state.framebufferManager.scratchTextures() = Lumara::ScratchTexturePool();
        for (uint32_t i = 0; i < Lumara::WorkloadQueue::SlotCount; i++) {
            queue.workloads()[i].scratchTextures = Lumara::ScratchTexturePool();
        }
    }

    void useWorker() {
        Lumara::StateServices services = state.ext;
        services.framebufferGraphicsWorker = &worker;
        services.shaderLibrary = &library;
        state.setup(services);
    }

    ferrin_recording::RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Framebuffers", ferrin::RenderCommandListType::DIRECT};
    Lumara::ShaderLibrary library{false, false};
};

TEST_F(FramebufferWritesTest, SnapshotsAreTakenOnceAtTheFirstListAfterAFullSync) {
    registerFramebuffer();
    state.fullSync();
    state.checkFramebufferWrites();
    const auto snapshot = workload().ramSnapshots.find(workload().currentFramebufferPairIndex(), 0x1000);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->size, 320u * 2 * 8);
    EXPECT_EQ(workload().ramSnapshots.data(*snapshot)[5], rdram[0x1005]);
    EXPECT_FALSE(state.hasPendingFramebufferOperations()) << "nothing was written";

    rdram[0x1005] ^= 0xFF;
    state.checkFramebufferWrites();
    EXPECT_EQ(workload().ramSnapshots.data(*snapshot)[5], rdram[0x1005] ^ 0xFF) << "not taken again";
    EXPECT_NE(state.framebufferManager.find(0x1000), nullptr);
}

TEST_F(FramebufferWritesTest, AFramebufferTheCPURewroteIsDroppedAndHandedToTheNextPair) {
    useWorker();
    registerFramebuffer();
    state.fullSync();
    for (uint32_t a = 0x1000; a < 0x1000 + 320 * 2 * 8; a++) rdram[a] ^= 0x5A;
    state.checkFramebufferWrites();
    EXPECT_EQ(state.framebufferManager.find(0x1000), nullptr);
    ASSERT_TRUE(state.hasPendingFramebufferOperations());
    EXPECT_EQ(state.pendingDiscards, std::vector<uint32_t>{0x1000});

    openPair();
    state.submitFramebufferPair(Lumara::FramebufferPair::AllDisplayListsProcessed);
    EXPECT_EQ(workload().framebufferPairs[0].discardedFramebuffers, std::vector<uint32_t>{0x1000});
    EXPECT_FALSE(state.hasPendingFramebufferOperations());
}

} // namespace framebuffer_writes_test
} // namespace lumara_test
