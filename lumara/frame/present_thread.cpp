// The "Lumara Present" thread: takes each published present, keeps the swap chain sized and the
// display rate known, skips overtaken presents, and shows the others with every frame of their series.
#include "lumara/app/application_window.h"
#include "lumara/frame/current_thread.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/render_hooks.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"

#include <algorithm>

namespace Lumara {

namespace {

// As the largest 32-bit value it loses every std::min against a real rate, so an unknown rate from
// the window or the swap chain leaves the other one standing.
constexpr uint32_t unknownRate = 0xFFFFFFFF;
// The rate of repeats for the UI while the display's is not known.
constexpr uint32_t fallbackRate = 60;

// Moves one texture to a layout, with no buffer barriers. The list must be open for recording.
void textureBarrier(ferrin::RenderCommandList& list, ferrin::RenderTexture* texture, ferrin::RenderTextureLayout layout) {
    const ferrin::RenderTextureBarrier barrier{texture, layout};
    list.barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
}

} // namespace

// Each pass takes a slot, a request to show the last frame again, or the stop. presentMutex_ is
// held from there to the end of the pass. swapChainGood travels by reference through the calls
// below: whichever of them finds the swap chain unusable sets it to false, and the next pass then
// resizes before it shows anything.
void PresentQueue::threadLoop() {
    setCurrentThreadName("Lumara Present");
    ferrin::RenderSwapChain& swapChain = *context_.swapChain;
    createSemaphores();
    const ferrin::RenderDeviceCapabilities& capabilities = context_.device->getCapabilities();
    presentWaitSupported_ = capabilities.presentWait;
    displayTiming_ = capabilities.displayTiming;
    bool swapChainGood = !swapChain.needsResize();
    // Starting from unknown makes the first real rate count as a change, so keepSwapChain
    // publishes it.
    lastSwapChainRate_ = unknownRate;

    uint32_t slot = 0;
    bool moreQueued = false;
    for (;;) {
        const Take taken = takeSlot(slot, moreQueued, nextAgainTime());
        if (taken == Take::Stopped) break;
        std::lock_guard presentLock(presentMutex_);
        // Done before looking at what was taken, so a repeat for the menus also follows a resized
        // or moved window.
        keepSwapChain(swapChainGood);
        if (taken == Take::Again) {
            // Set even when nothing gets shown. Otherwise, with an empty swap chain, neither time
            // would advance, nextAgainTime would stay in the past and the loop would spin.
            lastAgainTime_ = now();
            if (running_ && !swapChain.isEmpty()) this->present(lastShown_, true, swapChainGood);
            continue;
        }

        Present& present = presents_[slot];
        // A present is overtaken when another is already queued behind it. With an empty swap
        // chain there is nothing to show it on.
        const bool skip = moreQueued || swapChain.isEmpty();
        if (context_.workloadQueue != nullptr) {
            if (context_.sharedResources != nullptr) finishOlderSeries(present);
            // Waited for by skipped presents too, since their pending frames and id are settled
            // only after their workload.
            context_.workloadQueue->waitForWorkloadId(present.workloadId);
        }
        // The queue may have been stopped during the wait above. Showing is then left out, but the
        // slot is still cleaned up and given back below.
        if (running_) {
            if (skip) {
                skipPendingFrames(present);
                // present() reports the id of a shown frame. A skipped one has to report it here,
                // or the processed id would not move on for it.
                setProcessedPresentId(present.id);
            } else {
                this->present(present, false, swapChainGood);
                // Kept before the clean-up below empties the operations and gives the slot back,
                // because later repeats show lastShown_ and not the slot.
                keepShown(present);
            }
        }

        // While repeats are left, the slot, its operations and their scratch texture are all kept
        // for the next pass.
        if (present.repeat == 0) {
            {
                // The screen update's upload of the shown framebuffer is the first operation.
                std::lock_guard lock(operationsMutex_);
                if (!present.framebufferOperations.empty()) {
                    // The id of the scratch texture is held only in the operation here, so it goes
                    // back to the pool before the list is cleared.
                    operationsPool_.release(present.framebufferOperations.front().writeChanges.scratchTextureId);
                }
                present.framebufferOperations.clear();
            }
            releaseSlot();
        }
    }

    // The acquire semaphore may still be signalled by nothing: give it one last wait so that the swap
    // chain can go without work pending on it.
    uint32_t index = 0;
    RenderWorker& worker = *context_.worker;
    if (!swapChain.isEmpty() && acquireSemaphore_ && swapChain.acquireTexture(acquireSemaphore_.get(), &index)) {
        worker.commandList->begin();
        textureBarrier(*worker.commandList, swapChain.getTexture(index), ferrin::RenderTextureLayout::PRESENT);
        worker.commandList->end();
        const ferrin::RenderCommandList* lists[] = {worker.commandList.get()};
        ferrin::RenderCommandSemaphore* waits[] = {acquireSemaphore_.get()};
        // The submission waits on the acquire semaphore and signals none. The wait on the worker
        // after it then leaves the semaphore with no pending use.
        worker.commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, worker.commandFence.get());
        worker.wait();
    }
}

// Runs on every pass. A resize comes first, because the rate is then looked up again, and the rate
// the swap chain itself reports is compared last, so it corrects whatever detectRefreshRate
// published with the previous one.
void PresentQueue::keepSwapChain(bool& swapChainGood) {
    ferrin::RenderSwapChain& swapChain = *context_.swapChain;
    bool rateMayHaveChanged = context_.window != nullptr && context_.window->detectWindowMoved();
    if (swapChain.needsResize() || !swapChainGood) {
        resizeSwapChain(swapChainGood);
        rateMayHaveChanged = true;
    }
    if (rateMayHaveChanged) detectRefreshRate();
    if (displayTiming_) {
        uint32_t rate = swapChain.getRefreshRate();
        // A reported 0 would win the std::min below. As unknownRate it gives way: with 0 from the
        // swap chain and 60 from the window, 60 is published.
        if (rate == 0) rate = unknownRate;
        // The window is asked and the settings mutex taken only on a change, not at every present.
        if (rate != lastSwapChainRate_) {
            const uint32_t windowRate = context_.window != nullptr ? context_.window->getRefreshRate() : unknownRate;
            std::lock_guard lock(context_.sharedResources->settingsMutex);
            context_.sharedResources->displayRefreshRate = std::min(rate, windowRate);
            lastSwapChainRate_ = rate;
        }
    }
}

// Gives the time, in nanoseconds, at which the last frame is due to be shown again: one display
// period after the later of the last real present and the last repeat. At 60 Hz the period is
// 1,000,000,000 / 60 = 16,666,666 ns.
int64_t PresentQueue::nextAgainTime() {
    uint32_t rate = 0;
    {
        std::lock_guard lock(context_.sharedResources->settingsMutex);
        rate = context_.sharedResources->displayRefreshRate;
    }
    // A rate of 0 would divide by zero, and unknownRate would make the period 0, so that repeats
    // were due at once.
    if (rate == 0 || rate == unknownRate) rate = fallbackRate;
    return std::max(lastPresentTime_, lastAgainTime_) + 1'000'000'000 / int64_t{rate};
}

// Only adds what is lacking, so it can be called again after each resize. One acquire semaphore
// serves all images, while the present semaphores are indexed by swap chain texture and must
// number at least as many as the textures.
void PresentQueue::createSemaphores() {
    if (!acquireSemaphore_) acquireSemaphore_ = context_.device->createCommandSemaphore();
    while (presentSemaphores_.size() < context_.swapChain->getTextureCount()) {
        presentSemaphores_.push_back(context_.device->createCommandSemaphore());
    }
}

// The caller must have begun the worker's command list. On return the list has been ended,
// submitted and waited for.
void PresentQueue::executeOnWorker() {
    RenderWorker& worker = *context_.worker;
    worker.commandList->end();
    worker.execute();
    worker.wait();
}

void PresentQueue::resizeSwapChain(bool& swapChainGood) {
    // Nothing may still use the old images.
    context_.worker->commandList->begin();
    // The list is empty: submitting it and waiting serves only to let the work before it finish.
    executeOnWorker();
    ferrin::RenderSwapChain& swapChain = *context_.swapChain;
    swapChainGood = swapChain.resize();
    // The framebuffers refer to the old textures, so they go even when the resize failed.
    // present() makes them anew once it finds the list empty.
    swapChainFramebuffers_.clear();
    // The flag stays false, so keepSwapChain tries again on the next pass, and the last good size
    // stays published.
    if (!swapChainGood) return;
    SharedFrameResources& shared = *context_.sharedResources;
    {
        std::lock_guard lock(shared.settingsMutex);
        const uint32_t width = swapChain.getWidth();
        const uint32_t height = swapChain.getHeight();
        // The flag is only raised here, so a later resize to the same size does not take back a
        // change that was not yet noticed.
        if (width != shared.swapChainWidth || height != shared.swapChainHeight) shared.swapChainSizeChanged = true;
        shared.swapChainWidth = width;
        shared.swapChainHeight = height;
    }
    createSemaphores();
}

// The window is queried before the settings mutex is taken. The lower of its rate and the last one
// from the swap chain is published, and an unknown swap chain rate leaves the window's.
void PresentQueue::detectRefreshRate() {
    if (context_.window == nullptr) return;
    context_.window->detectRefreshRate();
    std::lock_guard lock(context_.sharedResources->settingsMutex);
    context_.sharedResources->displayRefreshRate = std::min(context_.window->getRefreshRate(), lastSwapChainRate_);
}

// Copies the settings in one go, so that all frames of a present use the same values and the mutex
// is not held while drawing.
PresentQueue::Settings PresentQueue::readSettings() {
    SharedFrameResources& shared = *context_.sharedResources;
    Settings settings;
    std::lock_guard lock(shared.settingsMutex);
    settings.resolutionScale[0] = shared.resolutionScale[0];
    settings.resolutionScale[1] = shared.resolutionScale[1];
    settings.skipBuffering =
        shared.enhancementConfiguration.presentationMode == EnhancementConfiguration::PresentationMode::SkipBuffering;
    settings.removeBlackBorders = shared.enhancementConfiguration.removeBlackBorders != 0;
    settings.filtering = static_cast<uint32_t>(shared.userConfiguration.filtering);
    settings.gameRefreshRate = shared.gameRefreshRate.load();
    settings.targetRefreshRate = shared.targetRefreshRate;
    return settings;
}

// Picks the target to show, or null for a black picture. sharedLock comes in unlocked and may go
// out either way: it is not taken for an invisible picture, is released when the source is a
// displayed framebuffer whose target is used, and is otherwise still held, so the caller must
// check. frames is raised above 1 only for a displayed source with a longer series.
RenderTarget* PresentQueue::chooseImage(const Present& present, const Settings& settings, uint32_t& frames,
                                        uint32_t seriesIndex, std::unique_lock<std::mutex>& sharedLock) {
    SharedFrameResources& shared = *context_.sharedResources;
    const VI& vi = present.vi;
    const VI::Size size = vi.screenSize();
    if (!vi.visible() || size.width == 0 || size.height == 0) return nullptr;

    sharedLock.lock();
    FramebufferManager& framebuffers = shared.framebufferManager;
    Framebuffer* shown = showGuestMemory.load() ? nullptr : framebuffers.find(vi.framebufferAddress());
    if (shown == nullptr) {
        // Only a changed VI enters the history, and not while repeats are left, so one unchanged
        // screen does not fill it with copies of itself.
        if (present.repeat == 0 && vi.differs(history_.current())) history_.pushVI(vi, size.width);
        return uploadUncoveredImage(present);
    }

    Framebuffer* source = shown;
    if (present.alternativeValid) {
        // When no framebuffer is known at the alternative address, the one the VI points to is
        // kept.
        if (Framebuffer* alternative = framebuffers.find(present.alternativeAddress)) source = alternative;
    }
    {
        std::lock_guard targetsLock(shared.targetsMutex);
        const std::vector<uint32_t>& listed = shared.displayableAddresses;
        // All marks are cleared first, since the loop below marks one framebuffer at most and
        // stops there.
        for (uint32_t address : listed) {
            if (Framebuffer* framebuffer = framebuffers.find(address)) framebuffer->displayed = false;
        }
        for (uint32_t address : listed) {
            Framebuffer* framebuffer = framebuffers.find(address);
            if (framebuffer == nullptr) continue;
            // With skipped buffering, a listed framebuffer that an earlier VI showed with the same
            // width, pixel size and display mode replaces the source. List order decides: with A
            // and B listed, B on screen and A matching the history, A becomes the source and the
            // loop ends before B.
            if (settings.skipBuffering && !present.alternativeValid) {
                for (const VIHistory::Entry& entry : history_.entries) {
                    if (entry.vi.framebufferAddress() == framebuffer->address && entry.width == framebuffer->width &&
                        entry.vi.pixelSizeCode() == framebuffer->siz && entry.vi.sameDisplayMode(vi)) {
                        source = framebuffer;
                        break;
                    }
                }
            }
            if (framebuffer == source) {
                source->displayed = true;
                break;
            }
        }
    }

    if (source->displayed) {
        std::lock_guard seriesLock(shared.seriesMutex);
        // A series total of 0 still gives one frame.
        frames = std::max<uint32_t>(1, shared.frameSeries[seriesIndex].total);
    }
    RenderTarget* target = shared.renderTargetManager.get(
        RenderTargetKey(source->address, source->width, source->siz, RenderTargetKey::Color), true);
    if (target->isEmpty()) {
        // The targets were just made anew (a new size or sample count) and no frame has drawn this one
        // yet: the present's copy of guest memory stands in, rather than a black frame, for the whole
        // series.
        frames = 1;
        if (present.repeat == 0 && vi.differs(history_.current())) history_.pushVI(vi, shown->width);
        return uploadUncoveredImage(present);
    } else if (source->isDrawnAsOtherType(Framebuffer::DrawnAsColor)) {
        // The game drew this frame's image as a depth buffer: its colours live in the depth target.
        RenderTarget* depth = shared.renderTargetManager.get(
            RenderTargetKey(source->address, source->width, source->siz, RenderTargetKey::Depth), true);
        if (!depth->isEmpty()) {
            RenderWorkerExecution execution(context_.worker);
            // The two targets may differ in size, so the copy is limited to the area both have.
            target->copyFromTarget(context_.worker, depth, 0, 0, std::min(target->width, depth->width),
                                   std::min(target->height, depth->height), *context_.shaderLibrary);
        }
    }
    if (present.repeat == 0 && vi.differs(history_.current())) history_.pushVI(vi, shown->width);
    // Interpolated frames are rendered under the shared lock while this thread shows the first.
    if (source->displayed) sharedLock.unlock();
    return target;
}

// Makes a target from the bytes of guest memory that came with the present, describing them
// through ownFramebuffer_ with the VI's address, size and pixel format. Both calls come from
// chooseImage with the shared present lock held. Returns null when the present has no bytes or the
// target ends up empty.
RenderTarget* PresentQueue::uploadUncoveredImage(const Present& present) {
    const VI& vi = present.vi;
    const VI::Size size = vi.screenSize();
    if (present.imageBytes.empty()) return nullptr;

    ownFramebuffer_.address = vi.framebufferAddress();
    ownFramebuffer_.width = size.width;
    ownFramebuffer_.height = size.height;
    ownFramebuffer_.siz = vi.pixelSizeCode();
    ownFramebuffer_.fmt = 0;
    ownFramebuffer_.addressEnd = ownFramebuffer_.address + ownFramebuffer_.imageRowBytes(size.width) * size.height;

    RenderWorker* worker = context_.worker;
    const ShaderLibrary& library = *context_.shaderLibrary;
    RenderTarget* target = context_.sharedResources->renderTargetManager.get(
        RenderTargetKey(ownFramebuffer_.address, size.width, ownFramebuffer_.siz, RenderTargetKey::Color), true);
    ScratchTexturePair* pair = nullptr;
    {
        RenderWorkerExecution execution(worker);
        // The bytes are at the game's own resolution, so the target gets exactly that size, a
        // scale of 1 and no downsampling, whatever the settings ask for.
        target->resize(worker, size.width, size.height);
        target->resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
        target->downsampleMultiplier = 1;
        // Cleared so that pixels the upload does not write cannot show what the target held
        // before.
        target->clearColor(worker);
        // Each upload keeps a GPU copy of its words to compare the next one with; only the newest is
        // wanted, else every present would keep one more.
        ownFramebuffer_.ramCopy.resetUploadHistory();
        pair = ownFramebuffer_.uploadRAMToScratchTexture(
            worker, ramUploadPool_, RenderTarget::Color, ownFramebuffer_.fmt, present.imageBytes.data(),
            static_cast<uint32_t>(present.imageBytes.size()), 0, size.height, library);
        if (pair != nullptr) {
            const RAMTextureChanges changes{pair->valueTexture.get(), pair->changedTexture.get(), pair->readSet.get()};
            target->copyFromRAMTexture(worker, changes, size.width, size.height, 0, library);
        }
    }
    // Released only after the execution's scope has closed, because the copy recorded inside it
    // reads the pair's textures.
    if (pair != nullptr) ramUploadPool_.release(pair->id);
    return target->isEmpty() ? nullptr : target;
}

// Runs the present's framebuffer operations before chooseImage looks for a target, so the image
// shown includes them. operationsMutex_ is taken before the shared present mutex, and both are
// released on return.
void PresentQueue::performOperations(Present& present, const Settings& settings) {
    std::lock_guard lock(operationsMutex_);
    if (present.framebufferOperations.empty()) return;
    SharedFrameResources& shared = *context_.sharedResources;
    FramebufferOperationContext operationContext;
    operationContext.worker = context_.worker;
    operationContext.shaderLibrary = context_.shaderLibrary;
    operationContext.targetManager = &shared.renderTargetManager;
    operationContext.scratchPool = &operationsPool_;
    operationContext.resolutionScale = {settings.resolutionScale[0], settings.resolutionScale[1], 0.0f, 0.0f};
    std::lock_guard sharedLock(shared.presentMutex);
    RenderWorkerExecution execution(context_.worker);
    shared.framebufferManager.performOperations(operationContext, present.framebufferOperations);
}

// Shows one present: its operations, then the chosen target, then the remaining frames of its
// series as they are rendered. With again set, one frame is redrawn and neither the series, the
// capture count nor the processed id is touched. Locks are taken in the order show, shared
// present, then targets or series.
void PresentQueue::present(Present& present, bool again, bool& swapChainGood) {
    SharedFrameResources& shared = *context_.sharedResources;
    const Settings settings = readSettings();
    performOperations(present, settings);

    uint32_t frames = 1;
    const uint32_t seriesIndex = seriesOf(present);
    // Whatever target a frame shows stays until the frame is drawn.
    std::unique_lock showLock(shared.showMutex);
    // A change of anti-aliasing replaces the targets' sample count under the show mutex, while this
    // thread may be showing the last frame again for the menus.
    const uint32_t sampleCount = shared.renderTargetManager.multisampling().sampleCount;
    std::unique_lock sharedLock(shared.presentMutex, std::defer_lock);
    RenderTarget* const target = chooseImage(present, settings, frames, seriesIndex, sharedLock);
    // The series' other frames were shown with the present, and their targets may hold a newer one's.
    if (again) frames = 1;

    // Empty at the start and after each resize. The order matches the swap chain's textures, so an
    // acquired index selects both.
    if (swapChainFramebuffers_.empty()) {
        ferrin::RenderSwapChain& swapChain = *context_.swapChain;
        for (uint32_t i = 0; i < swapChain.getTextureCount(); ++i) {
            const ferrin::RenderTexture* attachments[] = {swapChain.getTexture(i)};
            ferrin::RenderFramebufferDesc desc;
            desc.colorAttachments = attachments;
            desc.colorAttachmentsCount = 1;
            swapChainFramebuffers_.push_back(context_.device->createFramebuffer(desc));
        }
    }

    for (uint32_t i = 0; i < frames; ++i) {
        RenderTarget* image = target;
        bool hasNewPresented = false;
        uint32_t newPresented = 0;
        bool lastFrame = false;
        // Without multisampling, frame 0 is the target itself and frame i is interpolation target
        // i - 1. With it, every frame, the first included, is interpolation target i. For three
        // frames that means the target, 0, 1 against 0, 1, 2.
        if (frames > 1 && (sampleCount > 1 || i > 0)) {
            const uint32_t k = sampleCount < 2 ? i - 1 : i;
            // The workload thread may be waiting for this target's frame to be shown before it
            // destroys targets.
            if (showLock.owns_lock()) showLock.unlock();
            std::unique_lock seriesLock(shared.seriesMutex);
            FrameSeries& series = shared.frameSeries[seriesIndex];
            // Wakes when frame k is ready, when the series was abandoned with exactly the k frames
            // already taken, or when the queue stops. Frames rendered before an abandonment are
            // thus still shown.
            shared.seriesCondition.wait(seriesLock, [&] {
                return series.rendered > k || (series.abandon && series.rendered == k) || !running_;
            });
            hasNewPresented = true;
            if (series.rendered > k) {
                newPresented = series.presented + 1;
                // The series mutex is let go before the show mutex is taken. chooseImage takes
                // them in the opposite order, so holding both here could deadlock.
                seriesLock.unlock();
                showLock.lock();
                std::lock_guard targetsLock(shared.targetsMutex);
                // The list of targets may be shorter than the series expects. A missing or empty
                // target gives null, which is drawn as a black picture.
                image = k < shared.interpolationTargets.size() ? shared.interpolationTargets[k].get() : nullptr;
                if (image != nullptr && image->isEmpty()) image = nullptr;
            } else {
                // Abandoned, or the queue stops: nothing more of this series comes.
                newPresented = series.total;
                lastFrame = true;
                image = nullptr;
            }
        } else if (frames == 1 && !again) {
            std::lock_guard seriesLock(shared.seriesMutex);
            hasNewPresented = true;
            // With a single frame, the whole series counts as presented, including frames that
            // chooseImage decided not to show.
            newPresented = shared.frameSeries[seriesIndex].total;
        }

        if (!lastFrame && !again) {
            // The old value is used, so with an interval of 3 the frames counted 0, 3 and 6 are
            // due. An interval of 0 or less turns this off and keeps the modulo from dividing by
            // zero.
            const uint64_t count = captureCounter.fetch_add(1);
            const int32_t interval = captureInterval.load();
            const bool due = (captureOnce.load() && image != nullptr) ||
                             (interval > 0 && count % static_cast<uint64_t>(interval) == 0);
            const bool toWindow = swapChainGood && presentToWindow.load();
            const bool menus = drawMenusIntoCaptures.load() && getRenderHookDraw() != nullptr;
            if (due && image != nullptr) {
                bool withCallback = false;
                {
                    std::lock_guard lock(captureMutex_);
                    withCallback = static_cast<bool>(captureCallback_);
                }
                if (withCallback) {
                    // The single request is used up only when a callback can receive the image.
                    // Until then it stays set for a later frame.
                    captureOnce = false;
                    capture(image, present, settings, count, toWindow, true, menus);
                } else if (menus && !toWindow) {
                    capture(image, present, settings, count, toWindow, false, menus);
                }
            } else if (!due && image != nullptr && menus && !toWindow) {
                // drawToWindow calls the draw hook itself. When the window is not drawn to, this
                // keeps the hook running on frames that are not due for capture.
                capture(image, present, settings, count, toWindow, false, menus);
            }
        }

        uint32_t textureIndex = 0;
        // The order matters: drawToWindow acquires a swap chain image, so it must not be reached
        // for the empty last pass of an abandoned series.
        const bool drawn = !lastFrame && swapChainGood && presentToWindow.load() &&
                           drawToWindow(image, present, settings, textureIndex, swapChainGood);
        // drawToWindow has waited for the GPU by now, so the target is no longer read. Both locks
        // go before the sleep in pace, which would otherwise hold up the other threads.
        if (sharedLock.owns_lock()) sharedLock.unlock();
        if (showLock.owns_lock()) showLock.unlock();

        if (hasNewPresented) {
            {
                std::lock_guard seriesLock(shared.seriesMutex);
                // Published only after the frame was drawn, since a waiting thread may take the
                // new count as leave to reuse or destroy its target.
                shared.frameSeries[seriesIndex].presented = newPresented;
            }
            shared.seriesCondition.notify_all();
        }
        // Reported after the first frame, so nobody who follows the ids has to wait for the whole
        // series.
        if (i == 0 && !again) setProcessedPresentId(present.id);

        if (drawn && swapChainGood) {
            pace(settings);
            ferrin::RenderSwapChain& swapChain = *context_.swapChain;
            if (presentWaitSupported_) swapChain.wait();
            // Taken after the sleep and the present wait, so the next interval is measured from
            // when this frame really went out.
            lastPresentTime_ = now();
            ferrin::RenderCommandSemaphore* waits[] = {presentSemaphores_[textureIndex].get()};
            // If this fails, the later frames of the series are still waited for and counted but
            // not drawn, and the next pass resizes the swap chain.
            swapChainGood = swapChain.present(textureIndex, waits, 1);
            framesPresented++;
            presentProfiler.logAndRestart();
        }
        if (lastFrame) break;
    }
}

// Records what makes the image readable by the video shader, so it needs a non-null image and an
// open command list. With a multiplier of 2 or more the smaller copy is used: 1280 x 960 at 2
// becomes 640 x 480. Otherwise the resolved texture is used at full size.
PresentQueue::Source PresentQueue::prepareSource(RenderTarget* image) {
    RenderWorker* worker = context_.worker;
    Source source;
    source.resolutionScale[0] = image->resolutionScale[0];
    source.resolutionScale[1] = image->resolutionScale[1];
    if (image->downsampleMultiplier < 2) {
        image->resolve(worker, *context_.shaderLibrary);
        source.texture = image->getTexture();
        source.width = image->width;
        source.height = image->height;
    } else {
        image->downsample(worker, *context_.shaderLibrary);
        source.texture = image->downsampledTexture.get();
        source.width = image->width / image->downsampleMultiplier;
        source.height = image->height / image->downsampleMultiplier;
        source.downsample = image->downsampleMultiplier;
    }
    textureBarrier(*worker->commandList, source.texture, ferrin::RenderTextureLayout::SHADER_READ);
    return source;
}

// Hands the pass the same scale, downsampling factor and border setting that clearAroundVideo uses
// for its fit. They must agree, or the cleared area and the drawn picture would leave a gap or
// overlap.
void PresentQueue::drawVideo(const Source& source, const Present& present, const Settings& settings,
                             uint32_t targetWidth, uint32_t targetHeight) {
    VIOutputPass::Input input;
    input.device = context_.device;
    input.commandList = context_.worker->commandList.get();
    input.sourceTexture = source.texture;
    input.swapChain = context_.swapChain;
    input.shaderLibrary = context_.shaderLibrary;
    input.resolutionScale[0] = source.resolutionScale[0];
    input.resolutionScale[1] = source.resolutionScale[1];
    input.downsampleFactor = source.downsample;
    input.sourceWidth = source.width;
    input.sourceHeight = source.height;
    input.filtering = settings.filtering;
    input.vi = present.vi;
    input.removeBlackBorders = settings.removeBlackBorders;
    input.targetWidth = targetWidth;
    input.targetHeight = targetHeight;
    outputPass_.render(input);
}

// Blackens what the video will not cover. Without a source, or with an empty fit, that is the
// whole image. A 1440 x 1080 picture centred in 1920 x 1080, for instance, leaves a band of 240
// pixels on either side.
void PresentQueue::clearAroundVideo(ferrin::RenderCommandList& list, const Source* source, const Present& present,
                                    const Settings& settings) {
    const ferrin::RenderColor black{0.0f, 0.0f, 0.0f, 1.0f};
    const ferrin::RenderSwapChain& swapChain = *context_.swapChain;
    const VIOutputPass::Fit fit =
        source != nullptr ? VIOutputPass::fitToSwapChain(swapChain, present.vi, source->resolutionScale,
                                                         source->downsample, settings.removeBlackBorders)
                          : VIOutputPass::Fit{};
    if (fit.empty()) {
        list.clearColor(0, black, nullptr, 0);
        return;
    }
    // The video pass writes every pixel of its scissor: clearing them first would only cost a pass
    // over most of the image, which a software rasteriser pays for at every present.
    ferrin::RenderRect outside[4];
    const uint32_t count = VIOutputPass::rectsOutside(fit, swapChain.getWidth(), swapChain.getHeight(), outside);
    // The check is needed: a clear with a count of 0 means the whole image, as in the call above.
    if (count != 0) list.clearColor(0, black, outside, count);
}

// Draws one frame and waits until the GPU is done. A null image still gives a black picture with
// the hook and the inspector on top. False means nothing was recorded, and textureIndex must then
// not be presented.
bool PresentQueue::drawToWindow(RenderTarget* image, const Present& present, const Settings& settings,
                                uint32_t& textureIndex, bool& swapChainGood) {
    ferrin::RenderSwapChain& swapChain = *context_.swapChain;
    swapChainGood = swapChain.acquireTexture(acquireSemaphore_.get(), &textureIndex);
    if (!swapChainGood || textureIndex >= swapChainFramebuffers_.size()) return false;

    RenderWorker& worker = *context_.worker;
    ferrin::RenderCommandList& list = *worker.commandList;
    ferrin::RenderTexture* texture = swapChain.getTexture(textureIndex);
    ferrin::RenderFramebuffer* framebuffer = swapChainFramebuffers_[textureIndex].get();
    list.begin();
    Source source;
    // Resolving or downsampling comes before the window's framebuffer is bound, because that work
    // writes to textures of its own.
    if (image != nullptr) source = prepareSource(image);
    textureBarrier(list, texture, ferrin::RenderTextureLayout::COLOR_WRITE);
    list.setFramebuffer(framebuffer);
    clearAroundVideo(list, source.texture != nullptr ? &source : nullptr, present, settings);
    if (image != nullptr) drawVideo(source, present, settings, 0, 0);
    // The hook draws over the video, and the inspector over both.
    if (RenderHookDraw draw = getRenderHookDraw()) draw(&list, framebuffer);
    {
        std::lock_guard lock(inspectorMutex_);
        if (inspector_) inspector_->draw(&list);
    }
    textureBarrier(list, texture, ferrin::RenderTextureLayout::PRESENT);
    list.end();
    const ferrin::RenderCommandList* lists[] = {&list};
    ferrin::RenderCommandSemaphore* waits[] = {acquireSemaphore_.get()};
    ferrin::RenderCommandSemaphore* signals[] = {presentSemaphores_[textureIndex].get()};
    // The GPU starts once the acquired image is free and signals the semaphore of this texture
    // index, on which the present then waits.
    worker.commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker.commandFence.get());
    // Waiting here lets the next frame reuse the one command list and the one acquire semaphore.
    worker.wait();
    return true;
}

// Sleeps until one target period after the last present: at 120 Hz that is 8,333,333 ns. It does
// nothing before the first present, without a target, or when the game already runs at the target
// rate or above.
void PresentQueue::pace(const Settings& settings) {
    const uint32_t target = settings.targetRefreshRate;
    if (lastPresentTime_ == 0 || target == 0 || settings.gameRefreshRate >= target) return;
    sleepUntil_(lastPresentTime_ + 1000000000 / int64_t{target});
}

} // namespace Lumara
