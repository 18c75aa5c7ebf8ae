// A queue that command lists are submitted to and swap chains present on.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_descriptions.h"
#include "ferrin/render_forward.h"
#include "ferrin/render_swap_chain.h"

#include <cstdint>
#include <memory>

namespace ferrin {

class RenderCommandQueue {
public:
    virtual ~RenderCommandQueue() = default;

    // A list of the queue's type.
    virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) = 0;
    // Submits the lists in order once the wait semaphores are signalled; when they complete,
    // signals the signal semaphores and, when not null, the fence.
    virtual void executeCommandLists(const RenderCommandList* const* commandLists,
                                     std::uint32_t commandListCount,
                                     RenderCommandSemaphore* const* waitSemaphores,
                                     std::uint32_t waitSemaphoreCount,
                                     RenderCommandSemaphore* const* signalSemaphores,
                                     std::uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) = 0;
    // Blocks until the fence is signalled, then resets it to unsignalled.
    virtual void waitForCommandFence(RenderCommandFence* fence) = 0;
};

} // namespace ferrin
