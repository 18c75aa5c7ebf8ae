#include "lumara/frame/framebuffer_manager.h"

namespace Lumara {

Framebuffer& FramebufferManager::get(uint32_t address) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<Framebuffer>& framebuffer = framebuffers_[address];
    if (!framebuffer) {
        framebuffer = std::make_unique<Framebuffer>();
        framebuffer->address = address;
    }
    return *framebuffer;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    std::lock_guard lock(mutex_);
    auto found = framebuffers_.find(address);
    return found == framebuffers_.end() ? nullptr : found->second.get();
}

} // namespace Lumara
