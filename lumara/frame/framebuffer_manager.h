// Stand-in for the framebuffer manager of the present path: it holds only the framebuffer records
// with the flag the present thread sets on the one it shows, which the workload thread reads to find
// the framebuffer its frames should be interpolated into. RDRAM tracking, copies and tile copies
// come with the real manager, behind this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Lumara {

struct Framebuffer {
    uint32_t address = 0;
    std::atomic<bool> displayed{false}; // set by the present thread, read by the workload thread
};

class FramebufferManager {
public:
    // The framebuffer at the address, made when there is none.
    Framebuffer& get(uint32_t address);
    // The framebuffer at the address, or null.
    Framebuffer* find(uint32_t address);

private:
    std::mutex mutex_; // the map only: records never move once made
    std::map<uint32_t, std::unique_ptr<Framebuffer>> framebuffers_;
};

} // namespace Lumara
