// A host-table entry that hands its call to a hook a later floor installs at start-up: until one is
// installed the entry answers 0, as the game's own code expects of an unhooked routine.
#pragma once

#include "runtime/host_table.h"

#include <atomic>
#include <cstdint>

namespace zanth {

class HostHookSlot {
public:
    void install(vexil_host_hook_t hook) { hook_.store(hook, std::memory_order_release); }

    std::int32_t call(std::uint8_t* rdram, vexil_context* ctx) const {
        const vexil_host_hook_t hook = hook_.load(std::memory_order_acquire);
        return hook != nullptr ? hook(rdram, ctx) : 0;
    }

private:
    std::atomic<vexil_host_hook_t> hook_{nullptr};
};

} // namespace zanth
