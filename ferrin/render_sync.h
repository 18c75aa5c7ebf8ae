// The synchronisation objects of queue submission: a fence the CPU waits on, a semaphore one
// submission or present waits on for another.
#pragma once

namespace ferrin {

class RenderCommandFence {
public:
    virtual ~RenderCommandFence() = default;
};

class RenderCommandSemaphore {
public:
    virtual ~RenderCommandSemaphore() = default;
};

} // namespace ferrin
