// The unit in which the renderer records GPU work, submits it and waits for it: a named command queue
// with its one command list and one fence. A worker's list is reused for every job: begin, record,
// end, execute, wait.
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_device.h"
#include "ferrin/render_sync.h"

#include <memory>
#include <string>

namespace Lumara {

class RenderWorker {
public:
    // Creates the queue of the given type, then its command list, then the fence.
    RenderWorker(ferrin::RenderDevice* device, const std::string& name, ferrin::RenderCommandListType type);
    // Releases the fence, the command list and the queue, in that order.
    ~RenderWorker() = default;

    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Submits the command list with no semaphores; the fence is signalled when it completes.
    void execute();
    // Blocks until the last submission completed.
    void wait();
    // False when the render interface could not create the queue, the list or the fence (it reported
    // that already): such a worker records and runs nothing.
    bool usable() const { return commandQueue && commandList && commandFence; }

    ferrin::RenderDevice* device; // not owned
    std::string name;
    std::unique_ptr<ferrin::RenderCommandQueue> commandQueue;
    std::unique_ptr<ferrin::RenderCommandList> commandList;
    std::unique_ptr<ferrin::RenderCommandFence> commandFence;
};

// A one-off GPU job on a worker: opens the worker's command list when made; when it ends, closes the
// list, executes it and waits for it.
class RenderWorkerExecution {
public:
    explicit RenderWorkerExecution(RenderWorker* worker);
    ~RenderWorkerExecution();

    RenderWorkerExecution(const RenderWorkerExecution&) = delete;
    RenderWorkerExecution& operator=(const RenderWorkerExecution&) = delete;

    RenderWorker* worker; // not owned
};

} // namespace Lumara
