// The check for framebuffers the CPU wrote between frames: their bytes are hashed against those the
// last full sync saw, and the changed ones uploaded to be patched into their targets or dropped.
#include "lumara/dl/state.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/shaders/shader_library.h"

namespace Lumara {

void State::checkFramebufferWrites() {
    if (!framebufferWriteCheck) {
        return;
    }
    framebufferWriteCheck = false;
    Workload& current = workload();
    framebufferManager.storeRAMSnapshots(current.ramSnapshots, rdram, rdramSize,
                                         current.currentFramebufferPairIndex());
    framebufferManager.findChangedFramebuffers(rdram, rdramSize, changedFramebuffers, true);
    if (changedFramebuffers.empty()) {
        return;
    }
    RenderWorker* worker = ext.framebufferGraphicsWorker;
    if (worker != nullptr && worker->usable() && ext.shaderLibrary != nullptr) {
        RenderWorkerExecution execution(worker);
        framebufferManager.uploadRAM(worker, changedFramebuffers, current.scratchTextures, rdram,
                                     rdramSize, true, pendingFramebufferOperations, pendingDiscards,
                                     *ext.shaderLibrary);
    }
    framebufferManager.destroyFramebuffers(pendingDiscards);
}

} // namespace Lumara
