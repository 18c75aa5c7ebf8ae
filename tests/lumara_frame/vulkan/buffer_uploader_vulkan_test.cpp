// Random arrays uploaded through buffer pairs on lavapipe, whole and in partial windows, with the
// validation layer watching: the bytes reach the upload buffers, and the recorded copies carry them
// into the GPU-local buffers.
#include "lumara/frame/buffer_uploader.h"

#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace buffer_uploader_vulkan_test {

using Lumara::BufferPair;
using Lumara::BufferUploader;

constexpr uint32_t arrayCount = 3;
constexpr uint64_t stride = 4;

// The arrays of one round and the windows that are uploaded from them.
struct Round {
    std::vector<uint32_t> arrays[arrayCount];
    uint64_t first[arrayCount];
    uint64_t end[arrayCount];
};

class BufferUploaderVulkanTest : public ferrin_test::VulkanTest {
protected:
    // Round 0 uploads whole arrays; later rounds rewrite random windows, and array 2 grows past its
    // buffers in round 2 with a window that reaches its new end, so that every element of every
    // array has been uploaded after each round.
    std::vector<Round> makeRounds() {
        std::mt19937 random(29);
        std::vector<Round> rounds(4);
        const uint64_t lengths[arrayCount] = {64, 300, 40};
        for (size_t r = 0; r < rounds.size(); ++r) {
            Round& round = rounds[r];
            for (uint32_t a = 0; a < arrayCount; ++a) {
                const uint64_t length = a == 2 && r >= 2 ? 400 : lengths[a];
                round.arrays[a] = r == 0 ? std::vector<uint32_t>(length) : rounds[r - 1].arrays[a];
                round.arrays[a].resize(length);
                round.first[a] = r == 0 ? 0 : random() % length;
                const bool grows = a == 2 && r == 2;
                round.end[a] =
                    r == 0 || grows ? length : round.first[a] + 1 + random() % (length - round.first[a]);
                for (uint64_t i = round.first[a]; i < round.end[a]; ++i)
                    round.arrays[a][i] = uint32_t(random());
            }
        }
        return rounds;
    }

    std::vector<BufferUploader::Upload> batchOf(const Round& round) {
        std::vector<BufferUploader::Upload> batch(arrayCount);
        for (uint32_t a = 0; a < arrayCount; ++a) {
            batch[a].data = round.arrays[a].data();
            batch[a].first = round.first[a];
            batch[a].end = round.end[a];
            batch[a].stride = stride;
            batch[a].bufferFlags = ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::FORMATTED;
            batch[a].formats = {ferrin::RenderFormat::R32_UINT};
            batch[a].buffers = &pairs_[a];
        }
        return batch;
    }

    // The first `end` elements of a host-visible buffer.
    static std::vector<uint32_t> read(ferrin::RenderBuffer& buffer, uint64_t end) {
        std::vector<uint32_t> words(end);
        const void* mapped = buffer.map(0, nullptr);
        EXPECT_NE(mapped, nullptr);
        if (mapped) std::memcpy(words.data(), mapped, end * stride);
        const ferrin::RenderRange nothingWritten{};
        buffer.unmap(0, &nothingWritten);
        return words;
    }

    void TearDown() override {
        for (BufferPair& pair : pairs_) pair = {};
        VulkanTest::TearDown();
    }

    BufferPair pairs_[arrayCount];
};

TEST_F(BufferUploaderVulkanTest, BytesReachTheUploadBuffers) {
    Lumara::RenderWorker worker(device_.get(), "Workload Graphics", ferrin::RenderCommandListType::DIRECT);
    {
        BufferUploader uploader(device_.get());
        for (const Round& round : makeRounds()) {
            uploader.submit(&worker, batchOf(round));
            uploader.wait();
            for (uint32_t a = 0; a < arrayCount; ++a) {
                ASSERT_NE(pairs_[a].uploadBuffer, nullptr);
                ASSERT_EQ(pairs_[a].views.size(), 1u);
                // Every element up to the window's end is the array's: the window was just copied,
                // and the rest was copied when it last changed (or when the buffers were made).
                const uint64_t end = round.end[a];
                EXPECT_EQ(read(*pairs_[a].uploadBuffer, end),
                          std::vector<uint32_t>(round.arrays[a].begin(), round.arrays[a].begin() + end))
                    << "array " << a;
            }
        }
    }
    EXPECT_EQ(pairs_[2].allocatedSize, BufferUploader::allocationSize(400 * stride));
}

TEST_F(BufferUploaderVulkanTest, RecordedCopiesReachTheDestinationBuffers) {
    Lumara::RenderWorker worker(device_.get(), "Workload Graphics", ferrin::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.usable());
    BufferUploader uploader(device_.get());
    for (const Round& round : makeRounds()) {
        std::unique_ptr<ferrin::RenderBuffer> readback[arrayCount];
        {
            Lumara::RenderWorkerExecution execution(&worker);
            uploader.submit(&worker, batchOf(round));
            uploader.commandListBeforeBarriers(&worker);
            uploader.commandListCopyResources(&worker);
            uploader.commandListAfterBarriers(&worker);
            std::vector<ferrin::RenderBufferBarrier> barriers;
            for (uint32_t a = 0; a < arrayCount; ++a) {
                ferrin::RenderBufferDesc desc;
                desc.size = round.arrays[a].size() * stride;
                desc.heapType = ferrin::RenderHeapType::READBACK;
                readback[a] = device_->createBuffer(desc);
                barriers.push_back({readback[a].get(), ferrin::RenderBufferAccess::WRITE});
            }
            worker.commandList->barriers(ferrin::RenderBarrierStage::COPY, barriers.data(), arrayCount,
                                         nullptr, 0);
            for (uint32_t a = 0; a < arrayCount; ++a) {
                worker.commandList->copyBufferRegion({readback[a].get(), 0},
                                                     {pairs_[a].destinationBuffer.get(), 0},
                                                     round.arrays[a].size() * stride);
                barriers[a].access = ferrin::RenderBufferAccess::READ;
            }
            worker.commandList->barriers(ferrin::RenderBarrierStage::COPY, barriers.data(), arrayCount,
                                         nullptr, 0);
            uploader.wait();
        }
        for (uint32_t a = 0; a < arrayCount; ++a) {
            EXPECT_EQ(read(*readback[a], round.arrays[a].size()), round.arrays[a]) << "array " << a;
        }
    }
}

} // namespace buffer_uploader_vulkan_test
