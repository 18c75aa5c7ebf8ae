/*
 * Runs GPU jobs one at a time on a queue, a list and a fence. RenderWorkerExecution wraps a scope
 * around them: its constructor opens the list, the caller records, and its destructor closes,
 * submits and blocks.
 */
#include "lumara/frame/render_worker.h"

namespace Lumara {

RenderWorker::RenderWorker(ferrin::RenderDevice* renderDevice, const std::string& workerName,
                           ferrin::RenderCommandListType type)
    : device(renderDevice), name(workerName) {
    commandQueue = device->createCommandQueue(type);
    if (commandQueue) commandList = commandQueue->createCommandList();
    commandFence = device->createCommandFence();
}

void RenderWorker::execute() {
    if (!usable()) return;
    const ferrin::RenderCommandList* lists[] = {commandList.get()};
    commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

void RenderWorker::wait() {
    if (!usable()) return;
    commandQueue->waitForCommandFence(commandFence.get());
}

RenderWorkerExecution::RenderWorkerExecution(RenderWorker* renderWorker) : worker(renderWorker) {
    if (worker->usable()) worker->commandList->begin();
}

RenderWorkerExecution::~RenderWorkerExecution() {
    // The list must be closed before it is submitted, and the wait lets the next job begin it
    // again. execute and wait check usability themselves.
    if (worker->usable()) worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Lumara
