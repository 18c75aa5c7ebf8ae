// The framebuffer registry and its record of TMEM loads from framebuffer memory: registration and
// lookup, rectangles of framebuffers that loads read, TMEM regions trimmed by later loads and found
// by sampled tiles, the ids of tile copies, and the detection of CPU writes through RDRAM hashes and
// snapshots.
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_worker.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace framebuffer_manager_test {

using Lumara::Framebuffer;
using Lumara::FramebufferManager;
using Lumara::FramebufferTile;
using Lumara::TMEMRegion;

TEST(FramebufferManager, RegistrationAndLookup) {
    FramebufferManager manager;
    Framebuffer& a = manager.get(0x100000, 2, 320, 120);
    EXPECT_TRUE(a.widthChanged);
    EXPECT_EQ(a.addressEnd, 0x100000u + 640 * 120);
    manager.get(0x100000, 2, 320, 240);
    EXPECT_FALSE(a.widthChanged);
    EXPECT_EQ(a.maxHeight, 240u);
    manager.get(0x100000, 2, 320, 100);
    EXPECT_EQ(a.maxHeight, 240u); // same size: the largest height stays
    manager.get(0x100000, 2, 160, 100);
    EXPECT_TRUE(a.widthChanged);
    EXPECT_EQ(a.maxHeight, 100u); // a new width starts again
    manager.get(0x100000, 2, 320, 240);

    Framebuffer& b = manager.get(0x100000 + 640 * 50, 2, 320, 10);
    a.lastWriteId = manager.nextTileId();
    b.lastWriteId = manager.nextTileId();
    EXPECT_EQ(manager.findMostRecentContaining(0x100000 + 640 * 50, 0x100000 + 640 * 51), &b);
    EXPECT_EQ(manager.findMostRecentContaining(0x100000, 0x100002), &a);
    EXPECT_EQ(manager.findMostRecentContaining(0x300000, 0x300010), nullptr);
    manager.markOverlapping(b, b.address, b.addressEnd);
    EXPECT_TRUE(a.overlapped);
    EXPECT_FALSE(b.overlapped);
    manager.destroyFramebuffers({b.address, 0x999});
    EXPECT_EQ(manager.find(0x100000 + 640 * 50), nullptr);
    EXPECT_EQ(manager.find(0x100000), &a);
}

TEST(FramebufferManager, LoadsBecomeRectanglesOfTheFramebuffer) {
    FramebufferManager manager;
    Framebuffer& framebuffer = manager.get(0x100000, 2, 320, 240);
    const uint32_t start = 0x100000 + 640 * 10 + 64;
    const struct {
        const char* name;
        uint32_t start, end, lineWidth, lineCount;
        bool made;
        uint32_t left, top, right, bottom, tileLineWidth;
    } cases[] = {
        {"8 lines of 32 texels", start, start + 640 * 7 + 64, 32, 8, true, 32, 10, 64, 18, 32},
        {"64 bytes to the end of the row", start, start + 64, 0, 0, true, 32, 10, 320, 11, 288},
        {"several rows not from a row start", start, start + 1280, 0, 0, false},
        {"an odd byte", start + 1, start + 64, 0, 0, false},
        {"from before the framebuffer", 0x100000 - 600, 0x100000 + 100, 0, 0, true, 20, 0, 320, 1, 300},
        {"rows from before it, not at a row start", 0x100000 - 600, 0x100000 + 1280, 0, 0, false},
        {"past its end", 0x100000 + 640 * 240, 0x100000 + 640 * 241, 0, 0, false},
    };
    for (const auto& c : cases) {
        FramebufferTile tile;
        ASSERT_EQ(manager.makeFramebufferTile(framebuffer, c.start, c.end, c.lineWidth, c.lineCount, tile), c.made)
            << c.name;
        if (!c.made) continue;
        EXPECT_EQ(tile.left, c.left) << c.name;
        EXPECT_EQ(tile.top, c.top) << c.name;
        EXPECT_EQ(tile.right, c.right) << c.name;
        EXPECT_EQ(tile.bottom, c.bottom) << c.name;
        EXPECT_EQ(tile.lineWidth, c.tileLineWidth) << c.name;
        EXPECT_EQ(tile.address, 0x100000u) << c.name;
    }
}

std::vector<std::pair<uint32_t, uint32_t>> spans(const FramebufferManager& manager) {
    std::vector<std::pair<uint32_t, uint32_t>> result;
    for (const TMEMRegion& region : manager.tmemRegions()) result.emplace_back(region.tmemStart, region.tmemEnd);
    return result;
}

TEST(FramebufferManager, LaterLoadsTrimTMEMRegions) {
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    FramebufferManager manager;
    std::vector<TMEMRegion*> created;
    manager.recordTMEMLoad(0x100000, 0, 64, 511, false, true, &created);
    ASSERT_EQ(created.size(), 1u);
    created[0]->tile = {0x100000, 2, 0, {}, 0, 0, 32, 8, 32, 0};
    created[0]->tileCopyId = 4;
    manager.discardTMEMRegions(16, 16, 511);
    EXPECT_EQ(spans(manager), (Spans{{0, 16}, {32, 64}}));
    for (const TMEMRegion& region : manager.tmemRegions()) {
        EXPECT_FALSE(region.tile.isValid()); // no longer the whole rectangle
        EXPECT_EQ(region.tileCopyId, 4u);
        EXPECT_TRUE(region.mark);
    }
    manager.discardTMEMRegions(32, 32, 511);
    EXPECT_EQ(spans(manager), (Spans{{0, 16}}));
    // A split load records both halves; a load that wraps past the end trims from the start too.
    manager.recordTMEMLoad(0x100000, 300, 8, 255, true, false, nullptr);
    EXPECT_EQ(spans(manager), (Spans{{0, 16}, {44, 52}, {300, 308}}));
    manager.discardTMEMRegions(508, 8, 511);
    EXPECT_EQ(spans(manager), (Spans{{4, 16}, {44, 52}, {300, 308}}));
    manager.resetTMEMRegionMarks();
    for (const TMEMRegion& region : manager.tmemRegions()) EXPECT_FALSE(region.mark);
    // A load counted past the size of TMEM overwrites all of it once, wrapping from its start.
    manager.discardTMEMRegions(310, 0xFFFFFFFFu, 511);
    EXPECT_TRUE(manager.tmemRegions().empty());
    manager.recordTMEMLoad(0x100000, 10, 8, 511, false, false, nullptr);
    manager.recordTMEMLoad(0x100000, 100, 8, 511, false, false, nullptr);
    manager.discardTMEMRegions(300, 222, 511); // [300, 512) and [0, 10)
    EXPECT_EQ(spans(manager), (Spans{{10, 18}, {100, 108}}));
    manager.discardTMEMRegions(300, 223, 511);
    EXPECT_EQ(spans(manager), (Spans{{11, 18}, {100, 108}}));
}

TEST(FramebufferManager, SampledTilesFindTheirRegion) {
    FramebufferManager manager;
    std::vector<TMEMRegion*> created;
    const FramebufferTile tile{0x100000, 2, 0, {}, 0, 0, 32, 8, 32, 0};
    manager.recordTMEMLoad(0x100000, 0, 64, 511, false, true, &created);
    created[0]->tile = tile;
    created[0]->tileCopyId = 3;
    // Same pixel size and line width: the copy serves it as it is.
    Lumara::TMEMRegionAnswer answer = manager.findTMEMRegion(0, 64, 32, 2, 0, false, 0);
    EXPECT_EQ(answer.tileCopyId, 3u);
    EXPECT_EQ(answer.width, 32u);
    EXPECT_EQ(answer.height, 8u);
    EXPECT_FALSE(answer.reinterpret);
    EXPECT_TRUE(answer.fromFramebuffer);
    // Depth and colour formats count as one at 16 bits; 8-bit texels at twice the line width reinterpret.
    EXPECT_FALSE(manager.findTMEMRegion(0, 64, 32, 2, 5, false, 0).reinterpret);
    answer = manager.findTMEMRegion(0, 64, 64, 1, 2, false, 0);
    EXPECT_EQ(answer.width, 64u);
    EXPECT_TRUE(answer.reinterpret);
    EXPECT_EQ(manager.findTMEMRegion(0, 64, 48, 1, 2, false, 0).height, 0u);
    // Past the region: no copy.
    EXPECT_EQ(manager.findTMEMRegion(0, 65, 32, 2, 0, false, 0).height, 0u);
    // 32-bit RGBA needs the partner in the upper half.
    EXPECT_EQ(manager.findTMEMRegion(0, 64, 32, 3, 0, false, 0).height, 0u);
    // A palette over marked words raises the flag without a copy.
    FramebufferManager palettes;
    palettes.recordTMEMLoad(0x100000, 256 + 32, 16, 511, false, true, nullptr);
    EXPECT_TRUE(palettes.findTMEMRegion(0, 16, 16, 0, 2, true, 2).fromFramebuffer);
    EXPECT_FALSE(palettes.findTMEMRegion(0, 16, 16, 0, 2, true, 1).fromFramebuffer);
    EXPECT_TRUE(palettes.findTMEMRegion(0, 16, 16, 1, 2, true, 0).fromFramebuffer);
}

TEST(FramebufferManager, TileCopyIdsAreReusedAcrossGenerations) {
    FramebufferManager manager;
    EXPECT_EQ(manager.acquireTileCopyId(32, 32), 1u);
    EXPECT_EQ(manager.acquireTileCopyId(20, 30), 2u); // the first is in use this generation
    manager.resetTracking();
    EXPECT_EQ(manager.acquireTileCopyId(33, 33), 3u); // 64 x 64 is another size
    EXPECT_EQ(manager.acquireTileCopyId(1, 1), 1u);
    Lumara::FramebufferOperation operation;
    const FramebufferTile tile{0x100000, 2, 0, {}, 1, 2, 3, 4, 2, 0};
    manager.makeTileCopyOperation(operation, 7, tile);
    EXPECT_EQ(operation.kind, Lumara::FramebufferOperation::CreateTileCopy);
    EXPECT_EQ(operation.createTileCopy.tileCopyId, 7u);
    EXPECT_EQ(operation.createTileCopy.tile.hash(), tile.hash());
    FramebufferTile other = tile;
    other.right = 5;
    EXPECT_NE(other.hash(), tile.hash());
}

TEST(FramebufferManager, CPUWritesPatchBelowAQuarterAndDropAtAQuarter) {
    FramebufferManager manager;
    Framebuffer& framebuffer = manager.get(0x100000, 2, 320, 240);
    framebuffer.maxBytes = 1000;
    // 16-bit pixels: 124 pixels are 248 bytes, one pixel more reaches 250 = 1000 / 4.
    EXPECT_FALSE(framebuffer.addCPUWrites(124));
    EXPECT_EQ(framebuffer.cpuWrittenBytes, 248u);
    EXPECT_TRUE(framebuffer.addCPUWrites(1));

    Framebuffer& bytes = manager.get(0x200000, 1, 320, 240);
    bytes.maxBytes = 1003; // a quarter rounds down to 250
    EXPECT_FALSE(bytes.addCPUWrites(249)); // 8-bit pixels: one byte each
    EXPECT_TRUE(bytes.addCPUWrites(1));
}

TEST(FramebufferManager, RAMHashesFindCPUWritesAndSnapshotsKeepTheBytes) {
    constexpr uint32_t rdramSize = 0x1000;
    std::vector<uint8_t> rdram(rdramSize, 0x11);
    FramebufferManager manager;
    Framebuffer& a = manager.get(0x100, 2, 16, 4); // 32-byte rows
    a.maxBytes = 128;
    Framebuffer& b = manager.get(0x800, 2, 16, 4);
    b.maxBytes = 128;
    Framebuffer& idle = manager.get(0xC00, 2, 16, 4); // drew nothing: never compared
    manager.hashTrackedRAM(rdram.data(), rdramSize);

    std::vector<Framebuffer*> changed{&idle};
    manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, true);
    EXPECT_TRUE(changed.empty());

    rdram[0x100 + 127] = 0x22; // the last tracked byte of a
    rdram[0x800 + 128] = 0x22; // just past b
    rdram[0xC00] = 0x22;
    manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, false);
    EXPECT_EQ(changed, std::vector<Framebuffer*>{&a});
    manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, true); // still changed, now stored
    EXPECT_EQ(changed, std::vector<Framebuffer*>{&a});
    manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, true);
    EXPECT_TRUE(changed.empty());

    Lumara::RAMSnapshotStore store;
    manager.storeRAMSnapshots(store, rdram.data(), rdramSize, 7);
    auto snapshot = store.find(7, 0x100);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->size, 128u);
    EXPECT_EQ(std::memcmp(store.data(*snapshot), rdram.data() + 0x100, 128), 0);
    EXPECT_FALSE(store.find(7, 0xC00).has_value());

    // Cleared tracking: hashes are no longer taken, yet writes still show against the last one.
    manager.clearRAMTracking();
    EXPECT_EQ(a.maxHeight, 0u);
    rdram[0x100] = 0x33;
    manager.hashTrackedRAM(rdram.data(), rdramSize);
    manager.findChangedFramebuffers(rdram.data(), rdramSize, changed, true);
    EXPECT_EQ(changed, std::vector<Framebuffer*>{&a});
}

TEST(FramebufferManager, RAMRangesPastTheEndOfRDRAMAreCutShort) {
    // RDRAM of 0x200 bytes inside a larger block: ASan reports any read past the block, the test any
    // change to the bytes after RDRAM.
    std::vector<uint8_t> memory(0x400, 0x11);
    constexpr uint32_t rdramSize = 0x200;
    FramebufferManager manager;
    Framebuffer& tail = manager.get(0x1C0, 2, 32, 8);
    tail.maxBytes = 0x200;
    Framebuffer& outside = manager.get(0x300, 2, 32, 8);
    outside.maxBytes = 0x200;
    manager.hashTrackedRAM(memory.data(), rdramSize);

    memory[0x250] = 0x22; // after RDRAM: not part of the framebuffer as far as we track it
    std::vector<Framebuffer*> changed;
    manager.findChangedFramebuffers(memory.data(), rdramSize, changed, true);
    EXPECT_TRUE(changed.empty());
    memory[0x1FF] = 0x22;
    manager.findChangedFramebuffers(memory.data(), rdramSize, changed, true);
    EXPECT_EQ(changed, std::vector<Framebuffer*>{&tail});

    Lumara::RAMSnapshotStore store;
    manager.storeRAMSnapshots(store, memory.data(), rdramSize, 1);
    ASSERT_TRUE(store.find(1, 0x1C0).has_value());
    EXPECT_EQ(store.find(1, 0x1C0)->size, 0x40u);
    EXPECT_FALSE(store.find(1, 0x300).has_value());
}

TEST(FramebufferManager, ResetTrackingFreesScratchTextures) {
    ferrin_recording::RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Scratch", ferrin::RenderCommandListType::DIRECT};
    FramebufferManager manager;
    Lumara::ScratchTexturePool& pool = manager.scratchTextures();
    EXPECT_EQ(pool.useTexturePair(&worker, false, 320, 240, false).id, 1u);
    const uint64_t generation = manager.currentGeneration();
    manager.resetTracking();
    EXPECT_EQ(manager.currentGeneration(), generation + 1);
    EXPECT_EQ(pool.useTexturePair(&worker, false, 320, 240, false).id, 1u);
}

TEST(FramebufferManager, GPUCopiesOfFramebuffersUnusedLongestAreFreedOverBudget) {
    ferrin_recording::RecordingDevice device;
    Lumara::RenderWorker worker{&device, "Copies", ferrin::RenderCommandListType::DIRECT};
    Lumara::ShaderLibrary library(false, false);
    FramebufferManager manager;
    std::vector<uint8_t> rdram(0x10000, 0x11);
    Framebuffer& old = manager.get(0x1000, 2, 16, 16);
    Framebuffer& recent = manager.get(0x2000, 2, 16, 16);
    std::vector<Lumara::FramebufferOperation> operations;
    std::vector<uint32_t> discarded;
    worker.commandList->begin();
    manager.uploadRAM(&worker, {&old, &recent}, manager.scratchTextures(), rdram.data(), 0x10000, false, operations,
                      discarded, library);
    ASSERT_EQ(operations.size(), 2u);
    const uint64_t copyBytes = old.ramCopy.memoryBytes();
    EXPECT_GE(copyBytes, 2u * 512); // the 512 bytes on the GPU and in staging

    for (uint64_t frame = 0; frame < FramebufferManager::staleFrames; ++frame) {
        if (frame == 10) manager.get(0x2000, 2, 16, 16); // registered again: no longer the oldest
        manager.resetTracking();
    }
    // Within the budget nothing goes.
    EXPECT_EQ(manager.releaseStale(), 0u);
    EXPECT_EQ(manager.scratchTextures().size(), 2u);

    // Over it, the stale scratch pairs go first, then the copies of the framebuffer unused longest;
    // the one used within the stale frames keeps its copies.
    EXPECT_EQ(manager.releaseStale(0), 3u);
    EXPECT_EQ(manager.scratchTextures().size(), 0u);
    EXPECT_EQ(manager.scratchTextures().memoryBytes(), 0u);
    EXPECT_EQ(old.ramCopy.memoryBytes(), 0u);
    EXPECT_EQ(old.ramCopy.uploadCount(), 0u);
    EXPECT_EQ(recent.ramCopy.memoryBytes(), copyBytes);
    EXPECT_EQ(manager.find(0x1000), &old) << "the record and its RAM tracking stay";
    worker.commandList->end();
}

} // namespace framebuffer_manager_test
