// One reading of the video-interface registers turned into a present: the shown image is found in
// RDRAM and copied, register and image changes are noticed, the history that yields the game's frame
// rate is kept, and a present is published only when something changed. The full sync also presents
// a finished frame at once here when Present Early is on.
//
// A shown framebuffer of the screen's width and pixel size whose RDRAM bytes the CPU changed since
// their last hash is uploaded into the present queue's operations pool, and the present carries the
// WriteChanges with which the present thread draws the CPU's writes into its target.
//
// While the debugger is paused the display lists are not interpreted; every screen update has the last
// workload and present drawn again instead, with the debugger's settings of that moment.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/frame/debugger_snapshot.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/workload.h"
#include "lumara/frame/workload_queue.h"
#include "lumara/shaders/shader_library.h"

#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace Lumara {

bool State::presentEarlyMode() const {
    return ext.presentQueue != nullptr &&
           (ext.presentQueue->statusFlags.load() & PresentQueue::readingStatusBit) == 0 &&
           ext.enhancementConfig != nullptr &&
           ext.enhancementConfig->presentationMode == EnhancementConfiguration::PresentationMode::PresentEarly;
}

void State::updateScreen(const VI& vi, bool early) {
    if (ext.presentQueue == nullptr) return;
    if (!early && repeatPausedFrame()) return;
    PresentQueue& queue = *ext.presentQueue;
    Present& present = queue.writeSlot();
    present.imageBytes.clear();
    present.framebufferOperations.clear();

    const uint32_t address = vi.framebufferAddress();
    const VI::Size size = vi.screenSize();
    const uint8_t pixelSize = vi.pixelSizeCode();
    const bool visible = vi.visible();

    bool changed = false;
    if (!early) {
        changed = vi.differs(lastVI);
        lastVI = vi;
        if (visible && changed) {
            viTimer.logAndRestart();
            viHistory.pushVI(vi, size.width);
            viHistory.pushInterval(framesSinceVIChange + 1);
            framesSinceVIChange = 0;
        } else if (visible) {
            framesSinceVIChange++;
        }
        if (presentEarlyMode()) return;
    }

    screenUpdateTimer.start();
    const bool framebufferUpdated = visible && uploadShownFramebuffer(address, size, pixelSize, present);
    bool imageChanged = false;
    if (visible && pixelSize >= 2) {
        const uint64_t bytes = (uint64_t{size.height} * size.width) << (pixelSize - 1);
        if (rdramView().holds(address, uint64_t{address} + bytes)) {
            present.imageBytes.resize(bytes);
            // Guest memory holds 32-bit words in host order; the copy keeps that layout.
            std::memcpy(present.imageBytes.data(), rdram + address, bytes);
            const uint64_t hash = XXH3_64bits(present.imageBytes.data(), present.imageBytes.size());
            imageChanged = hash != lastScreenHash;
            lastScreenHash = hash;
        } else if (changed && ext.userConfig != nullptr && ext.userConfig->developerMode) {
            std::fprintf(stderr, "[lumara] the video interface shows 0x%X, %ux%u at pixel size %u, past RDRAM; "
                                 "no image is copied\n",
                         address, size.width, size.height, pixelSize);
        }
    }

    if (changed || framebufferUpdated || early || imageChanged) {
        present.vi = vi;
        stampPresent(present, 0);
        queue.advanceWriteCursor();
        if (imageChanged && !changed && !framebufferUpdated && !early) {
            viHistory.pushInterval(framesSinceVIChange);
            framesSinceVIChange = 0;
        }
    }
    screenUpdateTimer.end();
}

bool State::uploadShownFramebuffer(uint32_t address, const VI::Size& size, uint8_t pixelSize, Present& present) {
    Framebuffer* shown = framebufferManager.find(address);
    RenderWorker* worker = ext.framebufferGraphicsWorker;
    if (shown == nullptr || shown->width != size.width || shown->siz != pixelSize || worker == nullptr ||
        !worker->usable() || ext.shaderLibrary == nullptr ||
        !rdramView().holds(address, uint64_t{address} + shown->maxBytes)) {
        return false;
    }
    const uint64_t hash = XXH3_64bits(rdram + address, shown->maxBytes);
    if (hash == shown->ramHash) return false;

    thread_local std::vector<Framebuffer*> framebuffers;
    thread_local std::vector<uint32_t> discarded; // never filled without discard
    framebuffers.assign(1, shown);
    // The present thread draws the uploaded changes with the present and then frees their textures;
    // it presents nothing while the pool is used here.
    PresentQueue& queue = *ext.presentQueue;
    const std::unique_lock presenting = queue.lockPresenting();
    RenderWorkerExecution execution(worker);
    framebufferManager.uploadRAM(worker, framebuffers, queue.operationsPool(), rdram, rdramSize, false,
                                 present.framebufferOperations, discarded, *ext.shaderLibrary);
    if (present.framebufferOperations.empty() ||
        present.framebufferOperations.front().kind != FramebufferOperation::WriteChanges) {
        present.framebufferOperations.clear();
        return false;
    }
    shown->ramHash = hash;
    return true;
}

void State::stampPresent(Present& present, uint32_t repeat) {
    presentCounter++;
    present.id = presentCounter;
    present.workloadId = workloadCounter;
    present.repeat = repeat;
    present.alternativeAddress = 0;
    present.alternativeValid = false;
    if (ext.debugger != nullptr) ext.debugger->copySnapshot(present);
}

bool State::repeatPausedFrame() {
    if (ext.debugger == nullptr || !ext.debugger->isPaused() || ext.workloadQueue == nullptr) return false;
    // Nothing has been drawn yet: there is no frame to show again.
    if (workloadCounter == 0) return true;
    WorkloadQueue& workloads = *ext.workloadQueue;
    PresentQueue& presents = *ext.presentQueue;
    workloads.waitForWorkloadId(workloadCounter);
    presents.waitForPresentId(presentCounter);
    // The workload thread publishes the id with the series' first frame and reads the workload until
    // its last, and the present thread reads the present after publishing its id: the snapshot may
    // rewrite either only once its thread has let go of it.
    workloads.barrier();
    presents.barrier();

    Workload& last = workloads.workloads()[lastWorkloadCursor];
    if (ext.developerFrame && ext.userConfig != nullptr && ext.userConfig->developerMode) ext.developerFrame(last);
    ext.debugger->copySnapshot(last, true);
    stampWorkload(last, 1);
    if (presentCounter > 0) {
        // The present is stamped anew, so that it waits for the repeated workload's image.
        stampPresent(presents.slot(presents.writeCursor() + PresentQueue::SlotCount - 1), 1);
        presents.repeatLastPresent();
    }
    workloads.repeatLastWorkload();
    return ext.debugger->isPaused();
}

void State::presentEarly(Workload& current) {
    if (!presentEarlyMode() || current.pairCount == 0) return;
    thread_local std::unordered_set<uint32_t> seen;
    seen.clear();
    for (uint32_t i = current.pairCount; i-- > 0;) {
        const FramebufferPair& pair = current.framebufferPairs[i];
        if (!seen.insert(pair.colorImage.address).second) continue;
        if (!pair.allowsFastPath()) continue;
        for (const VIHistory::Entry& entry : viHistory.entries) {
            const VI snapshot = entry.vi;
            if (pair.colorImage.address == snapshot.framebufferAddress() &&
                pair.colorImage.width == snapshot.screenSize().width &&
                pair.colorImage.siz == snapshot.pixelSizeCode()) {
                updateScreen(snapshot, true);
                return;
            }
        }
    }
}

} // namespace Lumara
