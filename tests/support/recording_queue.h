// Queues and swap chains of the recording device. Execution is synchronous: executeCommandLists
// carries the lists out (recording_execution.h) and signals the fence before it returns.
#pragma once

#include "ferrin/render_command_queue.h"
#include "ferrin/render_swap_chain.h"
#include "tests/support/recording_journal.h"
#include "tests/support/recording_texture.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrin_recording {

// A declaration is enough because this header only holds a reference to the device; the source
// file includes the full type.
class RecordingDevice;

// One executeCommandLists call.
struct Submission {
    // In the caller's order, with refused lists included. These are non-owning pointers, so a list
    // must still exist when a test looks into it.
    std::vector<const ferrin::RenderCommandList*> commandLists;
    std::uint32_t waitSemaphoreCount = 0;
    std::uint32_t signalSemaphoreCount = 0;
    // Null when the submission had no fence to signal.
    const ferrin::RenderCommandFence* fence = nullptr;
};

class RecordingCommandQueue final : public ferrin::RenderCommandQueue {
public:
    // The device must outlive the queue, whose destructor still writes a release event to the
    // device's journal.
    RecordingCommandQueue(RecordingDevice& device, ferrin::RenderCommandListType queueType);
    ~RecordingCommandQueue() override;

    std::unique_ptr<ferrin::RenderCommandList> createCommandList() override;
    std::unique_ptr<ferrin::RenderSwapChain>
    createSwapChain(const ferrin::RenderSwapChainDesc& desc) override;
    void executeCommandLists(const ferrin::RenderCommandList* const* commandLists,
                             std::uint32_t commandListCount,
                             ferrin::RenderCommandSemaphore* const* waitSemaphores,
                             std::uint32_t waitSemaphoreCount,
                             ferrin::RenderCommandSemaphore* const* signalSemaphores,
                             std::uint32_t signalSemaphoreCount,
                             ferrin::RenderCommandFence* signalFence) override;
    void waitForCommandFence(ferrin::RenderCommandFence* fence) override;

    // Returns a copy made under the lock, so the caller can go through it while other threads
    // submit.
    std::vector<Submission> submissions() const;

    // Given to each list this queue creates and compared with each list submitted to it.
    const ferrin::RenderCommandListType type;

private:
    RecordingDevice& device_;
    // Guards submissions_ alone; mutable so that the const accessor can lock it.
    mutable std::mutex mutex_;
    std::vector<Submission> submissions_;
};

// A swap chain of textureCount textures of the device's window size.
class RecordingSwapChain final : public ferrin::RenderSwapChain {
public:
    // Creates all textures at once with the given size and the format from the description,
    // flagged as render targets.
    RecordingSwapChain(RecordingJournal& journal, const ferrin::RenderSwapChainDesc& desc,
                       std::uint32_t width, std::uint32_t height);

    bool present(std::uint32_t textureIndex, ferrin::RenderCommandSemaphore* const* waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override {}
    // Reports success without changing anything: size and textures stay as constructed, which is
    // why needsResize can answer false throughout.
    bool resize() override { return true; }
    bool needsResize() const override { return false; }
    void setVsyncEnabled(bool enabled) override { vsync_ = enabled; }
    bool isVsyncEnabled() const override { return vsync_; }
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }
    ferrin::RenderTexture* getTexture(std::uint32_t textureIndex) override;
    std::uint32_t getTextureCount() const override { return std::uint32_t(textures_.size()); }
    bool acquireTexture(ferrin::RenderCommandSemaphore* signalSemaphore,
                        std::uint32_t* textureIndex) override;
    ferrin::RenderWindow getWindow() const override { return window_; }
    // Reflects the window size only, so a chain with no textures but a non-zero size is not empty.
    bool isEmpty() const override { return width_ == 0 || height_ == 0; }
    std::uint32_t getRefreshRate() const override { return 60; }

    // Holds successful presents only. No lock guards it, so read it when no other thread is
    // presenting.
    std::vector<std::uint32_t> presented; // texture indices, in order

private:
    // Held by reference for the faults of present, so the journal must outlive the swap chain.
    RecordingJournal& journal_;
    ferrin::RenderWindow window_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool vsync_ = true;
    // The index the next acquireTexture returns; stays below the number of textures unless there
    // are none.
    std::uint32_t nextTexture_ = 0;
    // Held through pointers and not changed after construction, so what getTexture returns stays
    // valid for the life of the swap chain.
    std::vector<std::unique_ptr<RecordingTexture>> textures_;
};

} // namespace ferrin_recording
