/*
 * Runs workloads from a ring of four slots on a worker thread and turns them into one or more
 * rendered frames. A producer fills the slot at the write cursor and advances it; the worker takes
 * the slot, computes the frame parameters, groups and matches its draw calls against the previous
 * group set, plans the frame count and renders the series through a callback. Frame series under
 * the series mutex tell the present thread what is rendered and tell this code what has been
 * shown. A second thread submits tiny compute dispatches while idle work is enabled. The context
 * must be set up before workloads are processed, and stopping joins both threads.
 */
#include "lumara/frame/workload_queue.h"

#include "lumara/app/steady_clock.h"
#include "lumara/frame/current_thread.h"
#include "lumara/frame/interpolation_stats.h"

#include <algorithm>
#include <cmath>

namespace Lumara {

namespace {

// Steps a cursor round the four slots, so 3 wraps to 0. The mask works only because the slot count
// is a power of two.
constexpr uint32_t nextWorkloadSlot(uint32_t cursor) {
    return (cursor + 1) & 3;
}

int64_t steadyMicroseconds() {
    return steadyNanoseconds() / 1000;
}

} // namespace

WorkloadQueue::WorkloadQueue() : clock_(&steadyMicroseconds) {
    reset();
}

WorkloadQueue::~WorkloadQueue() {
    stop();
}

// Clears the flag first, then wakes the waiters on the queue, idle and series conditions, and only
// then joins, since a thread still asleep would never return. The joinable checks let it run
// without a prior setup and let the destructor call it again.
void WorkloadQueue::stop() {
    {
        // Cleared under each waiter's mutex so that none can miss the wake-up between its test and
        // its sleep.
        std::scoped_lock lock(queueMutex_, idleMutex_);
        running_ = false;
    }
    queueCondition_.notify_all();
    releaseCondition_.notify_all();
    idleCondition_.notify_all();
    // The flag was not cleared under the series mutex, so that mutex is taken and dropped here. A
    // waiter that still read the flag as set is then already asleep when the notification comes,
    // and cannot miss it.
    if (context_.sharedResources != nullptr) {
        { std::lock_guard lock(context_.sharedResources->seriesMutex); }
        context_.sharedResources->seriesCondition.notify_all();
    }
    if (workloadThread_.joinable()) workloadThread_.join();
    if (idleThread_.joinable()) idleThread_.join();
    processedWorkloadId_.stop();
}

void WorkloadQueue::reset() {
    for (Workload& workload : workloads_) workload.resetAll();
    std::lock_guard lock(queueMutex_);
    readCursor_ = 0;
    // The release cursor starts one slot behind the read cursor. With the write cursor at 0, the
    // producer can advance to 1 and 2 but then blocks, because the next slot, 3, equals the
    // release cursor.
    releaseCursor_ = 3;
    processedWorkloadId_.set(0);
    lastPresentId_ = 0;
}

void WorkloadQueue::setup(const Context& context) {
    context_ = context;
    if (context_.device != nullptr) queryPool_ = context_.device->createQueryPool(2);
    // Must be set, like the context, before the threads start: both loops test it and would end at
    // once if it were still false.
    running_ = true;
    workloadThread_ = std::thread(&WorkloadQueue::workloadThreadLoop, this);
    idleThread_ = std::thread(&WorkloadQueue::idleThreadLoop, this);
}

uint32_t WorkloadQueue::writeCursor() {
    std::lock_guard lock(queueMutex_);
    return writeCursor_;
}

// The slot filled last, one behind the write cursor; 0 wraps back to 3.
uint32_t WorkloadQueue::previousWriteCursor() {
    std::lock_guard lock(queueMutex_);
    return writeCursor_ == 0 ? 3 : writeCursor_ - 1;
}

// Hands the current slot to the worker and moves on to the next, blocking while that one is the
// slot at the release cursor. That slot is the one finished last, and its data is still needed as
// the previous side of matching. After a stop the wait ends and the cursor still moves.
void WorkloadQueue::advanceWriteCursor() {
    {
        std::unique_lock lock(queueMutex_);
        releaseCondition_.wait(
            lock, [this] { return nextWorkloadSlot(writeCursor_) != releaseCursor_ || !running_; });
        writeCursor_ = nextWorkloadSlot(writeCursor_);
    }
    queueCondition_.notify_all();
}

// Puts the read cursor one behind the write cursor so that takeSlot sees work again. With the
// write cursor at 2, slot 1 is taken once more and the read cursor returns to 2. The write and
// release cursors stay as they are.
void WorkloadQueue::repeatLastWorkload() {
    {
        std::lock_guard lock(queueMutex_);
        readCursor_ = writeCursor_ == 0 ? 3 : writeCursor_ - 1;
    }
    queueCondition_.notify_all();
}

// processWorkload holds the render mutex from start to end, so getting it once means the workload
// that was running has finished. It does not keep the next one from starting.
void WorkloadQueue::barrier() {
    std::lock_guard lock(renderMutex_);
}

// Moves the release cursor onto the slot just finished, which frees the slot before it for the
// producer.
void WorkloadQueue::releaseSlot() {
    {
        std::lock_guard lock(queueMutex_);
        releaseCursor_ = nextWorkloadSlot(releaseCursor_);
    }
    releaseCondition_.notify_all();
}

// Derives the parameters of a workload from the user configuration, the swap chain and the native
// size, and publishes the resolution scale and target rate for other users of the shared
// resources. The settings mutex is held throughout, so one workload sees one consistent
// configuration.
void WorkloadQueue::computeFrameParams(uint32_t nativeWidth, uint32_t nativeHeight,
                                       FrameParameters& parameters) {
    SharedFrameResources& shared = *context_.sharedResources;
    std::unique_lock settingsLock(shared.settingsMutex);
    const UserConfiguration& user = shared.userConfiguration;

    const bool sizeChanged = shared.swapChainSizeChanged;
    shared.swapChainSizeChanged = false;

    float height = std::max(60.0f, static_cast<float>(nativeHeight));
    float nativeAspect =
        nativeHeight > 0 ? static_cast<float>(nativeWidth) / static_cast<float>(nativeHeight) : 0.0f;
    // Without a native height there is no aspect to compute, so 240 lines at 4:3 stand in.
    // Otherwise heights below 60 count as 60 for the scale, while the aspect keeps using the real
    // height.
    if (nativeHeight == 0) {
        height = 240.0f;
        nativeAspect = 4.0f / 3.0f;
    }
    const bool haveSwapChain = shared.swapChainWidth > 0 && shared.swapChainHeight > 0;
    const float swapChainAspect =
        haveSwapChain ? static_cast<float>(shared.swapChainWidth) / static_cast<float>(shared.swapChainHeight)
                      : 0.0f;

    float targetAspect = nativeAspect;
    if (user.aspectRatio == UserConfiguration::AspectRatio::Manual) {
        targetAspect = static_cast<float>(user.aspectTarget);
    } else if (user.aspectRatio == UserConfiguration::AspectRatio::Expand && haveSwapChain) {
        // Expanding only widens: a 16:9 window turns a 4:3 picture into 16:9, while a window
        // narrower than the native picture leaves the native aspect.
        targetAspect = std::max(nativeAspect, swapChainAspect);
    }

    float extendedFraction = 0.0f;
    if (user.extAspectRatio == UserConfiguration::AspectRatio::Expand) {
        extendedFraction = 1.0f;
    } else if (user.extAspectRatio == UserConfiguration::AspectRatio::Manual && haveSwapChain) {
        const float extendedWidening = static_cast<float>(user.extAspectTarget) - nativeAspect;
        const float targetWidening = targetAspect - nativeAspect;
        if (extendedWidening > 0.0f && targetWidening > 0.0f) {
            // The share of the added width that the extended aspect covers. With native 4:3,
            // target 16:9 and an extended target of 1.6, the widenings are 0.267 and 0.444, which
            // gives 0.6. Both must be positive, which also keeps the division from a zero divisor.
            extendedFraction = std::clamp(extendedWidening / targetWidening, 0.0f, 1.0f);
        }
    }

    float scale = 1.0f;
    if (user.resolution == UserConfiguration::Resolution::Manual) {
        scale = static_cast<float>(user.resolutionMultiplier);
    } else if (user.resolution == UserConfiguration::Resolution::WindowIntegerScale &&
               shared.swapChainHeight > 0) {
        // Rounds up so that the picture is at least as high as the window: 1080 over 240 is 4.5
        // and becomes 5. A window smaller than the picture still gives 1.
        scale = std::max(1.0f, std::ceil(static_cast<float>(shared.swapChainHeight) / height));
    }

    parameters.nativeAspectRatio = nativeAspect;
    parameters.targetAspectRatio = targetAspect;
    parameters.aspectRatioScale = targetAspect / nativeAspect;
    parameters.extendedAspectFraction = extendedFraction;
    // Only the horizontal scale carries the widening. Going from 4:3 to 16:9 at scale 5 gives
    // about 6.67 across and 5 down.
    parameters.resolutionScale[0] = parameters.aspectRatioScale * scale;
    parameters.resolutionScale[1] = scale;
    shared.resolutionScale[0] = parameters.resolutionScale[0];
    shared.resolutionScale[1] = parameters.resolutionScale[1];
    parameters.downsampleMultiplier = static_cast<uint32_t>(std::max(1, user.downsampleMultiplier));

    // Zero means no target rate, and processWorkload then skips matching. A manual rate is capped
    // by the display's when that is known, so 144 on a 60 Hz display becomes 60.
    uint32_t targetRate = 0;
    if (user.refreshRate == UserConfiguration::RefreshRate::Manual) {
        targetRate = static_cast<uint32_t>(std::max(0, user.refreshRateTarget));
        if (shared.displayRefreshRate > 0) targetRate = std::min(targetRate, shared.displayRefreshRate);
    } else if (user.refreshRate == UserConfiguration::RefreshRate::Display) {
        targetRate = shared.displayRefreshRate;
    }
    parameters.targetRefreshRate = targetRate;
    shared.targetRefreshRate = targetRate;

    parameters.postBlendNoise = shared.emulatorConfiguration.postBlendNoise;
    parameters.postBlendNoiseNegative = shared.emulatorConfiguration.postBlendNoiseNegative;
    // What the targets were made with, as the frame rendering and the present thread see it: the
    // configured antialiasing falls back to none on a device that cannot place the samples.
    sampleCount_ = shared.renderTargetManager.multisampling().sampleCount;

    // The pending flag is only read here. acknowledgeSettingsChange clears it after the workload
    // has been rendered with the new settings.
    if (shared.settingsPending) {
        {
            std::lock_guard idleLock(idleMutex_);
            idleWorkActive_ = user.idleWorkActive;
        }
        idleCondition_.notify_all();
    }

    const bool teardown = sizeChanged || shared.targetsInvalid;
    shared.targetsInvalid = false;
    // Released before the teardown, which waits for the present thread and takes further mutexes,
    // so the settings are not locked for that long.
    settingsLock.unlock();
    if (teardown) destroyTargets();
}

// Waits until the present thread has shown what the running series rendered, then drops the
// targets and what was derived from them. The series mutex is released before the other three are
// taken together.
void WorkloadQueue::destroyTargets() {
    SharedFrameResources& shared = *context_.sharedResources;
    {
        // The present thread must be done with the targets of the running series first.
        std::unique_lock seriesLock(shared.seriesMutex);
        shared.seriesCondition.wait(seriesLock, [&] {
            const FrameSeries& series = shared.frameSeries[shared.currentSeries];
            return series.presented >= series.rendered || !running_;
        });
    }
    // The present thread draws a chosen target under the show mutex only, and reads the managers under
    // the present mutex.
    std::scoped_lock locks(shared.showMutex, shared.presentMutex, shared.targetsMutex);
    // The release hook runs while the targets still exist and with the three mutexes held, so it
    // must not lock them itself.
    if (targetRelease_) targetRelease_();
    shared.renderTargetManager.destroyTargets();
    shared.framebufferManager.clearTileCopies();
    shared.interpolationTargets.clear();
    // processWorkload raises the count again to what its plan needs, later in the same pass.
    shared.interpolationTargetCount = 0;
}

void WorkloadQueue::updateMultisampling() {
    if (targetRelease_) targetRelease_();
}

void WorkloadQueue::acknowledgeSettingsChange() {
    SharedFrameResources& shared = *context_.sharedResources;
    std::lock_guard lock(shared.settingsMutex);
    if (shared.settingsPending) {
        shared.settingsApplied = true;
        shared.settingsPending = false;
    }
}

// Blocks until the cursors differ or the queue stops. A stop wins over slots that are still
// waiting, and false ends the worker loop.
bool WorkloadQueue::takeSlot(uint32_t& slot) {
    std::unique_lock lock(queueMutex_);
    queueCondition_.wait(lock, [this] { return readCursor_ != writeCursor_ || !running_; });
    if (!running_) return false;
    slot = readCursor_;
    readCursor_ = nextWorkloadSlot(readCursor_);
    return true;
}

void WorkloadQueue::workloadThreadLoop() {
    setCurrentThreadName("Lumara Workload");
    uint32_t slot = 0;
    while (takeSlot(slot)) processWorkload(slot);
}

// Walks the framebuffer pairs from last to first, so the last drawn pair decides for its address.
// It collects the addresses whose deciding pair allows the fast path, and returns the first of
// them whose framebuffer is marked as displayed. The key stays empty if there is none, which
// processWorkload passes on to the frame plan.
WorkloadQueue::DisplayTarget WorkloadQueue::scanDisplayableFramebuffers(const Workload& workload) {
    SharedFrameResources& shared = *context_.sharedResources;
    DisplayTarget target;
    std::lock_guard lock(shared.targetsMutex);
    shared.displayableAddresses.clear();
    shared.seenAddresses.clear();
    for (uint32_t i = workload.pairCount; i-- > 0;) {
        const FramebufferPair& pair = workload.framebufferPairs[i];
        const uint32_t address = pair.colorImage.address;
        if (pair.colorArea.isNull() || shared.seenAddresses.count(address) > 0) continue;
        const bool fastPath = pair.allowsFastPath();
        if (fastPath) shared.displayableAddresses.push_back(address);
        // Marked as seen even without the fast path, so an earlier pair at the same address cannot
        // take its place. For pairs A, B, A only the last A and B are looked at.
        shared.seenAddresses.insert(address);
        if (fastPath && target.key.isEmpty()) {
            const Framebuffer* framebuffer = shared.framebufferManager.find(address);
            if (framebuffer != nullptr && framebuffer->displayed) {
                target.key = RenderTargetKey(address, pair.colorImage.width, pair.colorImage.siz,
                                             RenderTargetKey::Color);
                target.pairIndex = static_cast<int32_t>(i);
            }
        }
    }
    return target;
}

void WorkloadQueue::addWorkloadStatistics(bool interpolating) {
    InterpolationStats& stats = interpolationStats();
    const DrawCallGroupSet& groups = groupSets_[currentGroupSet_];
    uint64_t excluded = 0, worldTransforms = 0, pairedWorldTransforms = 0, viewProjections = 0, pairedViewProjections = 0;
    const auto countPaired = [](const std::vector<TransformInterpolation>& records) {
        return static_cast<uint64_t>(std::count_if(records.begin(), records.end(),
                                                   [](const TransformInterpolation& r) { return r.paired; }));
    };
    for (uint32_t slot : groups.workloadSlots) {
        const Workload& workload = workloads_[slot];
        excluded += workload.excludedTransforms.size();
        worldTransforms += workload.worldTransformCount();
        viewProjections += workload.viewProjMatrices.size();
        // Records are indexed by slot number, not by position in the group set, and may be fewer
        // than the slots.
        if (slot < groups.workloadRecords.size()) {
            pairedWorldTransforms += countPaired(groups.workloadRecords[slot].worldTransforms);
            pairedViewProjections += countPaired(groups.workloadRecords[slot].viewProjections);
        }
    }

    // Serves a capture request once: the list is rebuilt from the first workload under the capture
    // mutex, and the request is cleared only when the list is complete.
    if (stats.captureRequest && !groups.workloadSlots.empty()) {
        const uint32_t slot = groups.workloadSlots.front();
        const Workload& first = workloads_[slot];
        const std::vector<TransformInterpolation>* records =
            slot < groups.workloadRecords.size() ? &groups.workloadRecords[slot].worldTransforms : nullptr;
        std::lock_guard lock(stats.captureMutex);
        stats.captureList.clear();
        const uint32_t count =
            std::min<uint32_t>(first.worldTransformCount(), static_cast<uint32_t>(first.worldTransformAddresses.size()));
        for (uint32_t i = 0; i < count; ++i) {
            const bool isExcluded =
                std::find(first.excludedTransforms.begin(), first.excludedTransforms.end(), i) !=
                first.excludedTransforms.end();
            const bool paired = records != nullptr && i < records->size() && (*records)[i].paired;
            stats.captureList.push_back(captureEntry(first.worldTransformAddresses[i], isExcluded, paired));
        }
        stats.captureRequest = false;
    }

    stats.matchedWorkloads += 1;
    stats.interpolatingWorkloads += interpolating ? 1 : 0;
    stats.worldTransforms += worldTransforms;
    stats.pairedWorldTransforms += pairedWorldTransforms;
    stats.viewProjTransforms += viewProjections;
    stats.pairedViewProjTransforms += pairedViewProjections;
    stats.excludedTransforms += excluded;
}

// Opens the record the present thread follows. A new present id switches to the other of the two
// records, which leaves the previous series readable while its frames are still being shown. The
// same id reuses the current record.
bool WorkloadQueue::beginSeries(const Workload& workload, const FramePlan& plan) {
    SharedFrameResources& shared = *context_.sharedResources;
    std::unique_lock lock(shared.seriesMutex);
    const bool newPresent = workload.presentId != lastPresentId_;
    if (!newPresent) {
        if (plan.interpolating) {
            // Reusing the record would reset its counters under the present thread, so an
            // interpolating plan waits until that series is either untouched or shown to its end.
            shared.seriesCondition.wait(lock, [&] {
                const FrameSeries& series = shared.frameSeries[shared.currentSeries];
                return series.presented == 0 || series.presented >= series.rendered || !running_;
            });
        }
    } else {
        shared.currentSeries = 1 - shared.currentSeries;
        lastPresentId_ = workload.presentId;
    }
    shared.frameSeries[shared.currentSeries] = FrameSeries{0, 0, plan.frames, false, workload.id};
    return newPresent;
}

// Interpolation targets are reused from one series to the next, so target k may still hold a frame
// of the previous series that is yet to be shown. Returns true only if it really had to wait,
// which the caller reports as being behind. A k the previous series never rendered needs no wait.
bool WorkloadQueue::waitForPreviousSeriesTarget(uint32_t k) {
    SharedFrameResources& shared = *context_.sharedResources;
    std::unique_lock lock(shared.seriesMutex);
    const FrameSeries& previous = shared.frameSeries[1 - shared.currentSeries];
    if (k >= previous.rendered) return false;
    const auto shown = [&] { return previous.presented > k || !running_; };
    if (shown()) return false;
    shared.seriesCondition.wait(lock, shown);
    return true;
}

// Counts one more rendered frame and decides whether to give up the rest, which happens when
// frames are left and another slot already waits. The count and the flag change under one lock, so
// the present thread sees them together.
bool WorkloadQueue::finishSeriesFrame(uint32_t framesLeft) {
    bool waiting = false;
    {
        std::lock_guard lock(queueMutex_);
        waiting = readCursor_ != writeCursor_;
    }
    SharedFrameResources& shared = *context_.sharedResources;
    bool abandon = false;
    {
        std::lock_guard lock(shared.seriesMutex);
        FrameSeries& series = shared.frameSeries[shared.currentSeries];
        abandon = framesLeft > 0 && waiting;
        series.abandon = abandon;
        series.rendered += 1;
    }
    shared.seriesCondition.notify_all();
    return abandon;
}

// Renders the planned frames within the time of one game frame, dropping those that would run
// late. The plan must hold at least one frame, since the budget is divided by the count.
void WorkloadQueue::renderSeries(uint32_t slot, const FramePlan& plan, const DisplayTarget& target,
                                 bool newPresent, int64_t startTime) {
    const Workload& workload = workloads_[slot];
    InterpolationStats& stats = interpolationStats();
    const uint32_t rate = workload.gameRefreshRate;
    const uint32_t frames = plan.frames;

    // In microseconds. At rate 20 the budget is 50000; if 8000 went on preparation, 42000 remain,
    // or 14000 for each of 3 frames. A rate of 0 gives no budget, and then no frame is dropped.
    const int64_t budget = rate > 0 ? 1000000 / rate : 0;
    const int64_t elapsed0 = now() - startTime;
    const int64_t remaining = budget - elapsed0;
    const int64_t perFrameBudget = remaining / frames;

    int64_t renderTime = 0;
    uint32_t renderedFrames = 0;
    uint32_t extraFrame = 0;
    bool dropped = false;
    bool abandoned = false;
    for (uint32_t i = 0; i < frames && !abandoned; ++i) {
        // The first frame is never dropped, so the average below has a nonzero divisor.
        if (i > 0 && budget != 0) {
            const int64_t t = now() - startTime - elapsed0;
            const int64_t averageFrameTime = renderTime / renderedFrames;
            // Drops a frame that starts late or is likely to end late. With 42000 remaining and 3
            // frames, frame 2 goes if more than 28000 have passed, or at 27000 with an average of
            // 16000, as 43000 exceeds the rest. If preparation used up the budget, the limits are
            // negative and every frame after the first is dropped.
            if (t > int64_t{i} * perFrameBudget || averageFrameTime + t > remaining) {
                pacing_.dropFrame();
                stats.droppedFrames += 1;
                dropped = true;
                continue;
            }
        }

        FrameRequest request;
        request.slot = slot;
        request.workload = &workload;
        request.currentGroups = &groupSets_[currentGroupSet_];
        request.previousGroups = &groupSets_[previousGroupSet_];
        request.parameters = &frameParameters_;
        const FrameWeights weights = pacing_.nextWeights(plan, workload.repeat != 0, workload.pauseWeight);
        request.previousWeight = weights.previous;
        request.currentWeight = weights.current;
        request.deltaTime =
            FramePacing::deltaTime(frameParameters_.targetRefreshRate, rate, plan.interpolating);
        request.deltasUploaded = matchResults_.deltasUploaded;
        request.tilesChanged = matchResults_.tilesChanged;
        request.lookAtsPaired = matchResults_.lookAtPaired;
        request.targetKey = target.key;
        request.targetPairIndex = target.pairIndex;
        // With fewer than two samples the first frame needs no interpolation target; with
        // multisampling each interpolating frame does. The same rule decides below which frames
        // count in the series, and in processWorkload how many targets are needed.
        const bool usesExtraTarget = plan.interpolating && !(sampleCount_ < 2 && i == 0);
        if (usesExtraTarget) {
            if (newPresent && waitForPreviousSeriesTarget(extraFrame)) pacing_.setBehind();
            request.interpolationTarget = static_cast<int32_t>(extraFrame);
            request.targetCount = extraFrame + 1;
            // Counts rendered frames only, so a dropped frame leaves no gap: if frame 1 is
            // dropped, frame 2 takes target 0.
            ++extraFrame;
        }

        const int64_t frameStart = now();
        if (frameRenderer_) frameRenderer_(*this, request);
        renderTime += now() - frameStart;
        ++renderedFrames;
        stats.renderedFrames += 1;

        // Published after the first frame rather than after the series, so that the id does not
        // wait for the interpolated frames.
        if (i == 0) setProcessedWorkloadId(workload.id);
        if (plan.interpolating && (sampleCount_ >= 2 || i > 0)) {
            const uint32_t framesLeft = frames - 1 - i;
            abandoned = finishSeriesFrame(framesLeft);
            if (abandoned) pacing_.abandon(framesLeft);
        }
    }

    stats.recordRenderTime(static_cast<uint64_t>(std::max<int64_t>(0, renderTime)));

    // After a drop the series never reaches its planned count, so it is marked abandoned to tell
    // the present thread. This comes after the loop because finishSeriesFrame overwrites the flag
    // with each frame.
    if (dropped && !abandoned) {
        SharedFrameResources& shared = *context_.sharedResources;
        {
            std::lock_guard lock(shared.seriesMutex);
            shared.frameSeries[shared.currentSeries].abandon = true;
        }
        shared.seriesCondition.notify_all();
    }
}

// Takes one slot through the whole sequence under the render mutex. The order matters: parameters
// give the target rate, grouping precedes matching, matching precedes the plan's statistics, and
// the series is opened before its frames are rendered.
void WorkloadQueue::processWorkload(uint32_t slot) {
    std::lock_guard renderLock(renderMutex_);
    Workload& workload = workloads_[slot];
    if (context_.presentQueue != nullptr) context_.presentQueue->waitForPresentId(workload.presentId);
    // Tested again because a stop may have come during the wait for the present id.
    if (!running_) return;

    // Taken before the preparation, so that grouping and matching count against the frame budget.
    const int64_t startTime = now();
    workloadProfiler.reset();
    workloadProfiler.start();

    computeFrameParams(workload.nativeWidth, workload.nativeHeight, frameParameters_);

    DrawCallGroupSet& current = groupSets_[currentGroupSet_];
    // A repeated workload is regrouped into the set it already occupies. Swapping would make its
    // own first pass the previous set, and it would be matched against itself.
    const bool keepSet =
        workload.repeat != 0 && (current.workloadSlots.empty() || current.workloadSlots.front() == slot);
    if (!keepSet) {
        previousGroupSet_ = currentGroupSet_;
        currentGroupSet_ = 1 - currentGroupSet_;
    }
    groupSets_[currentGroupSet_].groupDrawCalls(workloads_.data(), &slot, 1);

    const DisplayTarget target = scanDisplayableFramebuffers(workload);

    const uint32_t targetRate = frameParameters_.targetRefreshRate;
    const uint32_t rate = workload.gameRefreshRate;
    // Cleared first so that, with no target rate, the frame requests do not carry results of the
    // previous workload.
    matchResults_ = {};
    if (targetRate != 0) {
        matchingProfiler.reset();
        matchingProfiler.start();
        matchResults_ = groupSets_[currentGroupSet_].matchDrawCalls(context_.worker, workloads_.data(),
                                                                    groupSets_[previousGroupSet_],
                                                                    context_.matchingUploader);
        matchingProfiler.end();
        matchingProfiler.log();
    }
    const FramePlan plan = pacing_.plan(targetRate, rate, workload.repeat == 0 && !target.key.isEmpty());
    if (targetRate != 0) addWorkloadStatistics(plan.interpolating);

    context_.sharedResources->gameRefreshRate = rate;

    const bool newPresent = beginSeries(workload, plan);
    {
        SharedFrameResources& shared = *context_.sharedResources;
        // A plan of 3 frames needs 2 targets without multisampling and 3 with it when
        // interpolating. The shared count only grows here; destroyTargets sets it back to 0.
        const uint32_t needed = (!plan.interpolating || sampleCount_ < 2) ? plan.frames - 1 : plan.frames;
        std::lock_guard lock(shared.targetsMutex);
        shared.interpolationTargetCount = std::max(shared.interpolationTargetCount, needed);
    }

    renderSeries(slot, plan, target, newPresent, startTime);

    acknowledgeSettingsChange();
    // A repeated slot was released on its first pass. Releasing again would push the release
    // cursor past the slot finished last and let the producer overwrite it.
    if (workload.repeat == 0) releaseSlot();
    workloadProfiler.end();
    workloadProfiler.log();
}

// Submits a single one-group dispatch and waits for it, so the command list is free again on
// return. It does nothing without a usable worker or an idle pipeline.
void WorkloadQueue::recordIdleDispatch() {
    RenderWorker* worker = context_.worker;
    if (worker == nullptr || !worker->usable() || context_.idlePipeline == nullptr) return;
    worker->commandList->begin();
    worker->commandList->setPipeline(context_.idlePipeline);
    worker->commandList->setComputePipelineLayout(context_.idlePipelineLayout);
    worker->commandList->dispatch(1, 1, 1);
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

void WorkloadQueue::idleThreadLoop() {
    setCurrentThreadName("Lumara Idle");
    while (running_) {
        {
            std::unique_lock lock(idleMutex_);
            // Without an idle pipeline (a device that gains nothing from idle work) the thread only waits.
            idleCondition_.wait(lock,
                                [this] { return (idleWorkActive_ && context_.idlePipeline != nullptr) || !running_; });
        }
        if (!running_) break;
        // Only tries the lock: if another submission holds it, this round is skipped instead of
        // delaying real work.
        std::unique_lock submission(submissionMutex_, std::try_to_lock);
        if (submission.owns_lock()) recordIdleDispatch();
        // Gives up the lock before sleeping, so the idle thread does not block submissions during
        // the pause.
        submission = {};
        sleepMilliseconds(1);
    }
}

} // namespace Lumara
