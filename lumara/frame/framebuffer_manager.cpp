#include "lumara/frame/framebuffer_manager.h"

namespace Lumara {

namespace {

bool overlaps(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    return start < framebuffer.addressEnd && framebuffer.address < end;
}

} // namespace

Framebuffer& FramebufferManager::get(uint32_t address) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<Framebuffer>& framebuffer = framebuffers_[address];
    if (!framebuffer) {
        framebuffer = std::make_unique<Framebuffer>();
        framebuffer->address = address;
    }
    return *framebuffer;
}

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer& framebuffer = get(address);
    framebuffer.widthChanged = framebuffer.width != width;
    framebuffer.sizChanged = framebuffer.siz != siz;
    const bool same = !framebuffer.widthChanged && !framebuffer.sizChanged;
    framebuffer.maxHeight = same ? std::max(framebuffer.maxHeight, height) : height;
    framebuffer.height = height;
    framebuffer.siz = siz;
    framebuffer.width = width;
    const uint64_t end = uint64_t{address} + uint64_t{framebuffer.imageRowBytes(width)} * height;
    framebuffer.addressEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    return framebuffer;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    std::lock_guard lock(mutex_);
    auto found = framebuffers_.find(address);
    return found == framebuffers_.end() ? nullptr : found->second.get();
}

Framebuffer* FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    std::lock_guard lock(mutex_);
    Framebuffer* latest = nullptr;
    for (auto& [address, framebuffer] : framebuffers_) {
        if (overlaps(*framebuffer, start, end) &&
            (latest == nullptr || framebuffer->lastWriteId > latest->lastWriteId)) {
            latest = framebuffer.get();
        }
    }
    return latest;
}

void FramebufferManager::markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    std::lock_guard lock(mutex_);
    for (auto& [address, other] : framebuffers_) {
        if (other.get() != &framebuffer && overlaps(*other, start, end)) {
            other->overlapped = true;
        }
    }
}

void FramebufferManager::destroyFramebuffers(const std::vector<uint32_t>& addresses) {
    std::lock_guard lock(mutex_);
    for (uint32_t address : addresses) {
        framebuffers_.erase(address);
    }
}

} // namespace Lumara
