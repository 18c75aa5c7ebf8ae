// The low-mip cache loader on lavapipe, over files that low_mip_cache_fixtures.py builds from
// ImageMagick's mip chains: every mip of every record reads back as ImageMagick made it, a path an
// earlier pack supplied is skipped while the records after it still load, and a file with a bad
// record changes nothing.
#include "lumara/frame/render_worker.h"
#include "lumara/textures/low_mip_cache.h"
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrin_test {
namespace low_mip_cache_vulkan_test {

using ferrin::RenderFormat;

// Reads a whole fixture file in binary. A file that can't be opened fails the test through EXPECT,
// but the call still returns an empty vector and the test goes on.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(ZANTH_LOW_MIP_CACHE_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One direct worker serves both the loads and the readbacks. Each of them opens its own
// RenderWorkerExecution scope, so a test can load once and then read back mip after mip.
class LowMipCacheTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Low Mip Loader",
                                                         ferrin::RenderCommandListType::DIRECT);
    }

    void TearDown() override {
        // The worker was made from device_, so it goes before the base class tears its objects
        // down.
        worker_.reset();
        VulkanTest::TearDown();
    }

    bool load(const std::vector<uint8_t>& file, Lumara::LowMipCacheTable& table, uint64_t& bytes) {
        // Declared before the execution, so it is destroyed after it: the copies recorded from the
        // upload buffer still have their source when the execution scope ends.
        std::unique_ptr<ferrin::RenderBuffer> upload;
        Lumara::RenderWorkerExecution execution(worker_.get());
        // `bytes` is a running total that the caller starts, not a plain output; the tests seed it
        // with a value to tell adding from overwriting.
        return Lumara::loadLowMipCache(device_.get(), worker_->commandList.get(), file.data(), file.size(), upload,
                                       table, bytes);
    }

    // Mip `level` of the texture, rows (of texels or of blocks) packed.
    std::vector<uint8_t> readMip(const Lumara::Texture& texture, uint32_t level) {
        const bool blocks = ferrin::isBlockCompressedFormat(texture.format);
        // Sizes halve per level but stop at 1: a 16x8 texture at level 4 gives 16 >> 4 = 1 by 8 >>
        // 4 = 0, raised to 1.
        const uint32_t width = std::max(1u, texture.width >> level);
        const uint32_t height = std::max(1u, texture.height >> level);
        // Block formats store 4x4 texel blocks, and a partly covered block is still stored whole.
        // Level 3 of a 16x16 BC1 texture is 2x2 texels, so (2 + 3) / 4 = 1 block each way.
        const uint32_t unitsWide = blocks ? (width + 3) / 4 : width;
        const uint32_t unitsHigh = blocks ? (height + 3) / 4 : height;
        const uint64_t size = uint64_t(unitsWide) * unitsHigh * ferrin::renderFormatSize(texture.format);
        auto readback = readbackBuffer(*device_, size);
        {
            // The scope closes before bufferBytes reads below, because the copy has to be done by
            // then.
            Lumara::RenderWorkerExecution execution(worker_.get());
            ferrin::RenderCommandList* list = worker_->commandList.get();
            const ferrin::RenderBufferBarrier destination{readback.get(), ferrin::RenderBufferAccess::WRITE};
            const ferrin::RenderTextureBarrier source{texture.texture.get(), ferrin::RenderTextureLayout::COPY_SOURCE};
            list->barriers(ferrin::RenderBarrierStage::COPY, &destination, 1, &source, 1);
            ferrin::RenderTextureCopyLocation to;
            to.buffer = readback.get();
            to.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
            // The row length is given in texels even for block formats, so it is rounded up to
            // whole blocks: a mip 2 texels wide gets a row of 4. Rows then lie packed, as in the
            // fixture files.
            to.placedFootprint = {texture.format, width, height, 1, blocks ? unitsWide * 4 : width, 0};
            ferrin::RenderTextureCopyLocation from;
            from.texture = texture.texture.get();
            from.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
            from.subresource.mipLevel = level;
            list->copyTextureRegion(to, from, 0, 0, 0, nullptr);
            const ferrin::RenderBufferBarrier host{readback.get(), ferrin::RenderBufferAccess::READ};
            // Each call leaves the texture in COPY_DEST again, so the next level's readback starts
            // from the same layout as this one's.
            const ferrin::RenderTextureBarrier back{texture.texture.get(), ferrin::RenderTextureLayout::COPY_DEST};
            list->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, &back, 1);
        }
        return bufferBytes(*readback, size);
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
};

TEST_F(LowMipCacheTest, EveryMipOfEveryRecordReadsBackAsMade) {
    Lumara::LowMipCacheTable table;
    // Starts above zero, so the last check shows that the load adds the textures' memory to the
    // total instead of replacing it.
    uint64_t bytes = 5;
    ASSERT_TRUE(load(fixture("three.lomc"), table, bytes));
    struct Expected {
        const char* path;
        const char* stem;
        RenderFormat format;
        uint32_t width, height, mips;
    };
    // The mip counts run down to 1x1: 16x8 has 16, 8, 4, 2, 1, which is five levels, and 4x4 has
    // three.
    const Expected expected[] = {{"a.png", "a", RenderFormat::R8G8B8A8_UNORM, 16, 8, 5},
                                 {"b.dds", "b", RenderFormat::BC1_UNORM, 16, 16, 5},
                                 {"dir/c.png", "c", RenderFormat::R8G8B8A8_UNORM, 4, 4, 3}};
    ASSERT_EQ(table.size(), 3u);
    uint64_t memory = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        // Asserted first, since at() throws for a path the table lacks.
        ASSERT_EQ(table.count(e.path), 1u);
        const Lumara::LowMipTexture& entry = table.at(e.path);
        EXPECT_FALSE(entry.used);
        const Lumara::Texture& texture = *entry.texture;
        EXPECT_EQ(texture.format, e.format);
        EXPECT_EQ(texture.width, e.width);
        EXPECT_EQ(texture.height, e.height);
        EXPECT_EQ(texture.mipmaps, e.mips);
        memory += texture.memorySize;
        for (uint32_t level = 0; level < e.mips; level++) {
            EXPECT_EQ(readMip(texture, level), fixture(std::string(e.stem) + ".mip" + std::to_string(level)))
                << "mip " << level;
        }
    }
    EXPECT_EQ(bytes, 5 + memory);
}

TEST_F(LowMipCacheTest, APathAlreadyHeldIsSkippedAndTheNextRecordsLoad) {
    Lumara::LowMipCacheTable table;
    // Stands in for an earlier pack's entry: an empty texture marked used. A loaded record would
    // come with another texture and with `used` false, so either change would show.
    table["b.dds"] = Lumara::LowMipTexture{std::make_unique<Lumara::Texture>(), true};
    Lumara::Texture* earlier = table["b.dds"].texture.get();
    uint64_t bytes = 0;
    ASSERT_TRUE(load(fixture("three.lomc"), table, bytes));
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table["b.dds"].texture.get(), earlier);
    EXPECT_TRUE(table["b.dds"].used);
    ASSERT_EQ(table.count("dir/c.png"), 1u);
    // c.png follows the skipped record in the file. Its last mip, a single texel, reads back right
    // only if the loader stepped over exactly the bytes of b.dds.
    EXPECT_EQ(readMip(*table["dir/c.png"].texture, 2), fixture("c.mip2"));
}

TEST_F(LowMipCacheTest, ABadSecondRecordLeavesTheTableAsItWas) {
    Lumara::LowMipCacheTable table;
    uint64_t bytes = 7;
    // The failing record comes after a good one, so the empty table and the unchanged total show
    // that a load takes in all its records or none.
    EXPECT_FALSE(load(fixture("bad.lomc"), table, bytes));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(bytes, 7u);
    // The first record alone is good.
    const std::vector<uint8_t> bad = fixture("bad.lomc");
    // The marker gives the offset where the second record starts. The string is built from
    // iterators, so zero bytes in the file do not cut it short.
    const size_t second = std::string(bad.begin(), bad.end()).find("LOMX");
    ASSERT_NE(second, std::string::npos);
    // The same bytes cut off before the marker load, which pins the earlier failure on the second
    // record and not on the header or the first one.
    EXPECT_TRUE(load(std::vector<uint8_t>(bad.begin(), bad.begin() + ptrdiff_t(second)), table, bytes));
    EXPECT_EQ(table.count("first.png"), 1u);
}

} // namespace low_mip_cache_vulkan_test
} // namespace ferrin_test
