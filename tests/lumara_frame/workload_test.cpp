// The workload record: what a reset leaves, framebuffer pairs, the upload windows of the draw-data
// arrays and the output buffers, on the recording device.
#include "lumara/frame/workload.h"

#include "ferrin/render_flags.h"
#include "lumara/frame/matrix_math.h"
#include "tests/support/recording_device.h"
#include "tests/support/synthetic_workload.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace workload_test {

using ferrin_recording::RecordingDevice;
using Lumara::BufferUploader;
using Lumara::Matrix4;
using Lumara::Workload;
namespace BufferFlag = ferrin::RenderBufferFlag;

// Several kinds of field are dirtied first, because a fresh workload might already hold the
// defaults and hide a field that reset leaves alone. Afterwards positions is empty, but the
// matrix, viewport and transform arrays each keep one entry, so index 0 stays valid before
// anything is added.
TEST(Workload, AResetLeavesTheFirstEntriesAndOneEmptyPair) {
    auto workload = std::make_unique<Workload>();
    lumara_testing::SyntheticWorkload(*workload).pair(0x100000).projection(
        1, lumara_testing::matrixWith(3, 2.0f));
    workload->positions.assign(30, 1.0f);
    workload->worldTransforms.push_back(lumara_testing::matrixWith(12, 5.0f));
    workload->addressMap.emplace(0x200000, 1);
    workload->indexCount = 9;
    workload->ditherNoiseStrength = 0.5f;
    workload->outputBuffers[0].written = 7;
    // Moves the end of the positions range to 30, so the check below for ends of 0 has something
    // to undo.
    workload->updateDrawDataRanges();

    workload->reset(42);

    EXPECT_EQ(workload->submissionFrame, 42u);
    EXPECT_EQ(workload->pairCount, 0u);
    // The pair count is 0 while the vector still holds an element, so the two are not
    // interchangeable. The assertion guards the reads of index 0.
    ASSERT_GE(workload->framebufferPairs.size(), 1u);
    EXPECT_TRUE(workload->framebufferPairs[0].isEmpty());
    EXPECT_EQ(workload->framebufferPairs[0].projectionCount, 0u);
    EXPECT_TRUE(workload->positions.empty());
    for (const auto* matrices : {&workload->viewMatrices, &workload->projMatrices,
                                 &workload->viewProjMatrices, &workload->worldTransforms}) {
        ASSERT_EQ(matrices->size(), 1u);
        EXPECT_TRUE(Lumara::isIdentity(matrices->front()));
    }
    ASSERT_EQ(workload->viewports.size(), 1u);
    EXPECT_EQ(workload->viewports[0].scale[0], 1.0f);
    EXPECT_EQ(workload->viewportClipRatios, (std::vector<int16_t>{1, 1, -1, -1}));
    EXPECT_EQ(workload->viewportOrigins, (std::vector<int16_t>{0}));
    ASSERT_EQ(workload->transformGroups.size(), 1u);
    EXPECT_EQ(workload->transformGroups[0].id, 0xFFFFFFFFu);
    EXPECT_EQ(workload->transformGroups[0].drawCallMatching, 1u);
    for (const auto* perTransform :
         {&workload->worldTransformGroups, &workload->viewProjGroups,
          &workload->worldTransformSegmentedAddresses, &workload->worldTransformAddresses,
          &workload->worldTransformFirstVertices}) {
        EXPECT_EQ(*perTransform, (std::vector<uint32_t>{0}));
    }
    EXPECT_TRUE(workload->addressMap.empty());
    EXPECT_EQ(workload->indexCount, 0u);
    EXPECT_EQ(workload->ditherNoiseStrength, 1.0f);
    EXPECT_EQ(workload->outputBuffers[0].written, 0u);
    for (const Workload::UploadRange& range : workload->uploadRanges) EXPECT_EQ(range.end, 0u);
    EXPECT_EQ(workload->extendedState.texcoordWrap[0], 8092.0f);
}

// The return value tells whether a pair was opened. The second call finds pair 0 still empty,
// overwrites it and returns false, so the count stays 1. The depth address is replaced along with
// the colour image, and the old 0x200000 does not linger.
TEST(Workload, AnEmptyLastPairIsReused) {
    auto workload = std::make_unique<Workload>();
    EXPECT_EQ(workload->currentFramebufferPairIndex(), 0u);
    EXPECT_TRUE(workload->addFramebufferPair(0x100000, 0, 2, 320, 0x200000));
    EXPECT_FALSE(workload->addFramebufferPair(0x180000, 0, 3, 640, 0));
    EXPECT_EQ(workload->pairCount, 1u);
    EXPECT_EQ(workload->framebufferPairs[0].colorImage.address, 0x180000u);
    EXPECT_EQ(workload->framebufferPairs[0].colorImage.width, 640u);
    EXPECT_EQ(workload->framebufferPairs[0].depthImageAddress, 0u);

    // The projection makes pair 0 non-empty, so the next add has to open index 1 instead of
    // overwriting it.
    lumara_testing::SyntheticWorkload(*workload).projection(3);
    EXPECT_TRUE(workload->addFramebufferPair(0x100000, 0, 2, 320, 0));
    EXPECT_EQ(workload->currentFramebufferPairIndex(), 1u);
}

class WorkloadUploads : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the device has to stay first: it then outlives
    // the worker and uploader that hold its address.
    RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Workload Graphics", ferrin::RenderCommandListType::DIRECT};
    BufferUploader uploader{&device};
    std::unique_ptr<Workload> workload = std::make_unique<Workload>();

    // The ranges are taken from the array sizes before the upload and committed only after the
    // wait. A commit moves first up to end, which drops those elements from the next window.
    void upload() {
        workload->updateDrawDataRanges();
        workload->uploadDrawData(&worker, &uploader);
        uploader.wait();
        workload->commitDrawDataRanges();
    }
};

TEST_F(WorkloadUploads, ArraysGoToTheirPairsWithTheirFlagsAndViews) {
    workload->positions.assign(9, 1.0f);
    workload->colors.assign(12, 0x7F);
    upload();

    // Pair → (destination flags, formatted views); pairs left out get nothing from this batch. The face
    // indices are also drawn with: index and storage.
    const std::map<uint32_t, std::pair<uint32_t, size_t>> expected = {
        {0, {16, 1}},  {1, {16, 1}}, {2, {16, 1}}, {3, {16, 1}}, {4, {20, 2}},  {5, {20, 1}},
        {6, {20, 1}},  {7, {20, 1}}, {8, {20, 1}}, {9, {20, 1}}, {10, {20, 1}}, {11, {6, 0}},
        {12, {16, 1}}, {13, {4, 0}}, {16, {4, 0}}, {17, {4, 0}}, {19, {4, 0}},  {20, {4, 0}},
        {21, {4, 0}},  {22, {4, 0}}, {27, {1, 0}}, {28, {1, 0}}, {29, {1, 0}}};
    // Unlisted pairs are visited too, so a buffer in the wrong place fails as well, for example in
    // pair 23, which the transform upload fills.
    for (uint32_t pair = 0; pair < Workload::BufferPairCount; ++pair) {
        SCOPED_TRACE(testing::Message() << "pair " << pair);
        const Lumara::BufferPair& buffers = workload->bufferPairs[pair];
        const auto found = expected.find(pair);
        if (found == expected.end()) {
            EXPECT_FALSE(buffers.destinationBuffer);
            continue;
        }
        ASSERT_TRUE(buffers.destinationBuffer);
        EXPECT_EQ(buffers.views.size(), found->second.second);
    }
    // Flags are compared as one collection, not pair by pair. A multiset keeps repeats: five
    // listed pairs with 16 and seven with 20 call for as many buffers.
    std::multiset<uint32_t> destinationFlags;
    for (const ferrin::RenderBufferDesc& desc : device.createdBuffers()) {
        if (desc.heapType == ferrin::RenderHeapType::DEFAULT) destinationFlags.insert(desc.flags);
    }
    std::multiset<uint32_t> expectedFlags;
    for (const auto& [pair, flagsAndViews] : expected) expectedFlags.insert(flagsAndViews.first);
    EXPECT_EQ(destinationFlags, expectedFlags);
    EXPECT_TRUE(device.journal.faults().empty());
}

TEST_F(WorkloadUploads, ACommittedWindowIsNotCopiedAgain) {
    workload->positions.assign(6, 1.0f);
    upload();
    EXPECT_EQ(workload->uploadRanges[0].first, 6u);
    workload->positions.insert(workload->positions.end(), 3, 2.0f);
    workload->updateDrawDataRanges();
    // Six floats are committed and three appended, so the open window is 6 up to but not including
    // 9: just the new floats.
    EXPECT_EQ(workload->uploadRanges[0].first, 6u);
    EXPECT_EQ(workload->uploadRanges[0].end, 9u);
}

// Pairs 23 and 24 are filled by a separate call; the draw-data upload leaves them without a
// buffer.
TEST_F(WorkloadUploads, TransformsGoToTheirOwnPairs) {
    workload->updateDrawDataRanges();
    workload->uploadTransformData(&worker, &uploader);
    uploader.wait();
    EXPECT_TRUE(workload->bufferPairs[23].destinationBuffer);
    EXPECT_TRUE(workload->bufferPairs[24].destinationBuffer);
}

TEST_F(WorkloadUploads, OutputBuffersHoldHalfAgainTheNeedInWholeBlocks) {
    workload->worldIndices.assign(100, 0);
    workload->indexCount = 30;
    workload->createDrawBuffers(&worker);

    EXPECT_EQ(workload->outputBuffers[Workload::ScreenPositions].capacity, 2560u); // 1,600 × 1.5 → 2,560
    // At eight bytes each, 100 indices need 800 bytes, half again is 1,200, and whole 256-byte
    // blocks make 1,280. The 30 face indices go from 120 to 180 to 256.
    EXPECT_EQ(workload->outputBuffers[Workload::TextureCoordinates].capacity, 1280u);
    EXPECT_EQ(workload->outputBuffers[Workload::FaceIndices].capacity, 256u);
    const std::vector<ferrin::RenderBufferDesc> created = device.createdBuffers();
    ASSERT_EQ(created.size(), 7u);
    EXPECT_EQ(created[0].flags, BufferFlag::VERTEX | BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS);
    EXPECT_EQ(created[3].flags, BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS);
    EXPECT_EQ(created[6].flags, BufferFlag::INDEX | BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS);
    EXPECT_EQ(created[0].heapType, ferrin::RenderHeapType::DEFAULT);

    // A smaller frame keeps the buffers; a larger one grows only what no longer fits.
    workload->worldIndices.assign(150, 0);
    workload->createDrawBuffers(&worker);
    // 150 indices need 2,400 bytes of screen positions, which fit in 2,560. The extra half is
    // applied only when a buffer grows; counting it here would ask for 3,600 and force a new
    // buffer.
    EXPECT_EQ(device.createdBuffers().size(), 7u);
    workload->worldIndices.assign(200, 0);
    workload->createDrawBuffers(&worker);
    // 200 indices need 3,200 bytes, more than 2,560, so six buffers are made anew. The face
    // indices still number 30 and keep theirs: 7 + 6 = 13.
    EXPECT_EQ(device.createdBuffers().size(), 13u);
}

TEST_F(WorkloadUploads, ARefusedOutputBufferIsAskedForAgain) {
    device.maxBufferSize = 1024;
    workload->worldIndices.assign(100, 0);
    workload->createDrawBuffers(&worker);
    EXPECT_FALSE(workload->outputBuffers[0].buffer);
    // The capacity has to stay 0 after a refusal. The second call has the same 100 indices, so a
    // recorded 2,560 would look large enough and the missing buffer would not be requested again.
    EXPECT_EQ(workload->outputBuffers[0].capacity, 0u);
    device.maxBufferSize = UINT64_MAX;
    workload->createDrawBuffers(&worker);
    EXPECT_TRUE(workload->outputBuffers[0].buffer);
}

} // namespace workload_test
