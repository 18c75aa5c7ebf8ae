// A fixture that runs the shader library's passes (single-sampled) on lavapipe: a command list on the
// direct queue, images uploaded from memory, storage buffers and images read back after the work.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_sync.h"
#include "ferrin/render_texture.h"
#include "lumara/shaders/shader_library.h"
#include "tests/ferrin/vulkan/test_objects.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ferrin_test {

class ComputePassTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<Lumara::ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        library_->setupMultisamplingShaders(*interface_, *device_, Lumara::Multisampling());
        ownQueue_ = device_->createCommandQueue(ferrin::RenderCommandListType::DIRECT);
        ownList_ = ownQueue_->createCommandList();
        ownFence_ = device_->createCommandFence();
        record(ownQueue_.get(), ownList_.get(), ownFence_.get());
    }

    void TearDown() override {
        ownFence_.reset();
        ownList_.reset();
        ownQueue_.reset();
        kept_.clear();
        library_.reset();
        VulkanTest::TearDown();
    }

    // Ends the list, submits it and waits for it; the list is begun again.
    void run() {
        list_->end();
        const ferrin::RenderCommandList* lists[] = {list_};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_);
        queue_->waitForCommandFence(fence_);
        list_->begin();
    }

    // Records from now on into another (closed) list, run on the given queue with the given fence; a
    // fixture whose passes take a queue of their own hands it over here. The objects must outlive the
    // test's work.
    void record(ferrin::RenderCommandQueue* queue, ferrin::RenderCommandList* list,
                ferrin::RenderCommandFence* fence) {
        if (list_ != nullptr) {
            list_->end();
        }
        queue_ = queue;
        list_ = list;
        fence_ = fence;
        list_->begin();
    }

    void bindCompute(const Lumara::FixedPipeline& pass, const void* constants, std::uint32_t size) {
        list_->setPipeline(pass.pipeline.get());
        list_->setComputePipelineLayout(pass.pipelineLayout.get());
        list_->setComputePushConstants(0, constants, 0, size);
    }

    // A 2D texture of `format` holding `bytes` (rows tightly packed), left ready for compute and graphics
    // shaders to read.
    std::unique_ptr<ferrin::RenderTexture> uploadedTexture(std::uint32_t width, std::uint32_t height,
                                                           ferrin::RenderFormat format, const void* bytes,
                                                           std::uint64_t size) {
        auto texture = device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height, format));
        upload(texture.get(), width, height, format, bytes, size);
        return texture;
    }

    void upload(ferrin::RenderTexture* texture, std::uint32_t width, std::uint32_t height,
                ferrin::RenderFormat format, const void* bytes, std::uint64_t size) {
        auto staging = filledBuffer(*device_, bytes, size, ferrin::RenderBufferFlag::NONE);
        toLayout(texture, ferrin::RenderTextureLayout::COPY_DEST, ferrin::RenderBarrierStage::COPY);
        list_->copyTextureRegion(subresource(texture), footprint(staging.get(), width, height, format), 0, 0,
                                 0, nullptr);
        toLayout(texture, ferrin::RenderTextureLayout::SHADER_READ,
                 ferrin::RenderBarrierStage::GRAPHICS | ferrin::RenderBarrierStage::COMPUTE);
        kept_.push_back(std::move(staging));
    }

    // A device buffer that compute shaders write, of 32-bit elements seen through `format`; the barrier
    // names the compute stage, so that a later readBack waits for the shader's writes.
    std::unique_ptr<ferrin::RenderBuffer> storageBuffer(std::uint64_t size) {
        auto buffer = device_->createBuffer({size, ferrin::RenderHeapType::DEFAULT,
                                             ferrin::RenderBufferFlag::FORMATTED |
                                                 ferrin::RenderBufferFlag::STORAGE |
                                                 ferrin::RenderBufferFlag::UNORDERED_ACCESS});
        const ferrin::RenderBufferBarrier write{buffer.get(), ferrin::RenderBufferAccess::WRITE};
        list_->barriers(ferrin::RenderBarrierStage::COMPUTE, &write, 1, nullptr, 0);
        return buffer;
    }

    // Records a copy of the buffer after the compute work; the bytes are there after run().
    std::unique_ptr<ferrin::RenderBuffer> readBack(ferrin::RenderBuffer* buffer, std::uint64_t size) {
        auto readback = readbackBuffer(*device_, size);
        const ferrin::RenderBufferBarrier barriers[] = {{buffer, ferrin::RenderBufferAccess::READ},
                                                        {readback.get(), ferrin::RenderBufferAccess::WRITE}};
        list_->barriers(ferrin::RenderBarrierStage::COPY, barriers, 2, nullptr, 0);
        list_->copyBufferRegion({readback.get(), 0}, {buffer, 0}, size);
        const ferrin::RenderBufferBarrier host{readback.get(), ferrin::RenderBufferAccess::READ};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
        return readback;
    }

    // Records a copy of level 0 of the texture after the compute work; rows tightly packed.
    std::unique_ptr<ferrin::RenderBuffer> readBack(ferrin::RenderTexture* texture, std::uint32_t width,
                                                   std::uint32_t height, ferrin::RenderFormat format,
                                                   std::uint64_t size) {
        auto readback = readbackBuffer(*device_, size);
        const ferrin::RenderBufferBarrier destination{readback.get(), ferrin::RenderBufferAccess::WRITE};
        const ferrin::RenderTextureBarrier source{texture, ferrin::RenderTextureLayout::COPY_SOURCE};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &destination, 1, &source, 1);
        list_->copyTextureRegion(footprint(readback.get(), width, height, format), subresource(texture), 0, 0,
                                 0, nullptr);
        const ferrin::RenderBufferBarrier host{readback.get(), ferrin::RenderBufferAccess::READ};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
        return readback;
    }

    void toLayout(ferrin::RenderTexture* texture, ferrin::RenderTextureLayout layout, std::uint32_t stages) {
        const ferrin::RenderTextureBarrier barrier{texture, layout};
        list_->barriers(stages, nullptr, 0, &barrier, 1);
    }

    static ferrin::RenderTextureCopyLocation subresource(const ferrin::RenderTexture* texture) {
        ferrin::RenderTextureCopyLocation location;
        location.texture = texture;
        location.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        return location;
    }

    static ferrin::RenderTextureCopyLocation footprint(const ferrin::RenderBuffer* buffer,
                                                       std::uint32_t width, std::uint32_t height,
                                                       ferrin::RenderFormat format) {
        ferrin::RenderTextureCopyLocation location;
        location.buffer = buffer;
        location.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        location.placedFootprint = {format, width, height, 1, width, 0};
        return location;
    }

    std::unique_ptr<Lumara::ShaderLibrary> library_;
    ferrin::RenderCommandQueue* queue_ = nullptr;
    ferrin::RenderCommandList* list_ = nullptr;
    ferrin::RenderCommandFence* fence_ = nullptr;

private:
    std::unique_ptr<ferrin::RenderCommandQueue> ownQueue_;
    std::unique_ptr<ferrin::RenderCommandList> ownList_;
    std::unique_ptr<ferrin::RenderCommandFence> ownFence_;
    // Staging buffers that must outlive the submission that reads them.
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> kept_;
};

} // namespace ferrin_test
