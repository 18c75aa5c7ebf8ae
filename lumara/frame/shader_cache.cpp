/*
 * Each description passes through three stages, each behind its own mutex: submit filters it by
 * hash, a compile thread takes it from the queue and builds it, and the result lands in the map
 * that pipelineFor reads. No method holds two of these mutexes at once, so there is no lock order
 * to keep. The threads start in the constructor, ahead of setup. Without a builder, setup must
 * therefore come before the first submit, because a build tried earlier throws and its hash stays
 * marked as failed.
 */
#include "lumara/frame/shader_cache.h"

#include "lumara/frame/current_thread.h"
#include "lumara/shaders/programs/raster/raster.frag.slot2.h"
#include "lumara/shaders/programs/raster/raster.frag.slot3.h"
#include "lumara/shaders/programs/raster/raster.frag.slot8.h"
#include "lumara/shaders/programs/raster/raster.frag.slot9.h"
#include "lumara/shaders/programs/raster/raster.vert.slot0.h"
#include "lumara/shaders/programs/raster/raster.vert.slot1.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace Lumara {

namespace {

// The slot is the index in specializationModules_ that setup parses the module into, and size
// counts bytes, not words.
struct CarriedModule {
    std::uint32_t slot;
    const std::uint8_t* bytes;
    std::size_t size;
};

const CarriedModule carriedModules[] = {
    {0, spirv::rasterVertSlot0, sizeof(spirv::rasterVertSlot0)},
    {1, spirv::rasterVertSlot1, sizeof(spirv::rasterVertSlot1)},
    {2, spirv::rasterFragSlot2, sizeof(spirv::rasterFragSlot2)},
    {3, spirv::rasterFragSlot3, sizeof(spirv::rasterFragSlot3)},
    {8, spirv::rasterFragSlot8, sizeof(spirv::rasterFragSlot8)},
    {9, spirv::rasterFragSlot9, sizeof(spirv::rasterFragSlot9)},
};

constexpr std::uint32_t cycleCopy = 2;

} // namespace

std::uint32_t ShaderCache::compileThreadCount(std::uint32_t hardwareThreads) {
    // Halves round down, so 8 gives 4 and 3 gives 1; a single thread is handled apart because 1 /
    // 2 would give none.
    const std::uint32_t n = std::max(hardwareThreads, 1u);
    return n > 1 ? n / 2 : 1;
}

std::uint32_t ShaderCache::uberWorkerCount(std::uint32_t hardwareThreads) {
    const std::uint32_t n = std::max(hardwareThreads, 1u);
    // The fixed answer below 4 also keeps the unsigned n - 2 from wrapping round when n is 1; 4
    // gives 2 and 8 gives 6.
    return n < 4 ? 1 : std::min(n - 2, RasterShaderUber::maxWorkers);
}

// Every thread counts as busy from the start, since each takes itself off the count on first
// entering its loop. Starting from 0 would drive the count negative and let discardPendingAndWait
// return during a build.
ShaderCache::ShaderCache(std::uint32_t threadCount, std::uint32_t uberThreadCount, Builder builder)
    : busyThreadCount_(std::int32_t(std::max(threadCount, 1u))), threadCount_(std::max(threadCount, 1u)),
      uberThreadCount_(std::max(uberThreadCount, 1u)), builder_(std::move(builder)) {
    for (std::uint32_t i = 0; i < threadCount_; ++i) {
        auto record = std::make_unique<CompileThread>();
        CompileThread* raw = record.get();
        record->thread = std::thread(&ShaderCache::threadLoop, this, raw);
        compileThreads_.push_back(std::move(record));
    }
}

ShaderCache::~ShaderCache() {
    for (const std::unique_ptr<CompileThread>& record : compileThreads_) {
        stopThread(*record);
    }
}

void ShaderCache::setup(ferrin::RenderDevice* device, ferrin::RenderShaderFormat shaderFormat,
                        const ShaderLibrary& shaderLibrary, const Multisampling& multisampling) {
    device_ = device;
    shaderFormat_ = shaderFormat;
    multisampling_ = multisampling;
    auto uber = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, shaderLibrary,
                                                   uberThreadCount_);
    // The new ubershader is complete before the old one is destroyed, so a constructor that throws
    // leaves the old one in place.
    uberShader_ = std::move(uber);
    if (shaderFormat == ferrin::RenderShaderFormat::SPIRV) {
        for (const CarriedModule& module : carriedModules) {
            // A repeated setup parses into the same slots, so each is emptied first.
            specializationModules_[module.slot].clear();
            specializationModules_[module.slot].parse(reinterpret_cast<const std::uint32_t*>(module.bytes),
                                                      module.size);
        }
    }
}

void ShaderCache::submit(const ShaderDescription& description) {
    const std::uint64_t hash = description.hash();
    {
        std::lock_guard lock(submissionMutex_);
        bool& requested = requestedHashes_[hash];
        // After clearCompiled a failed hash can be marked as requested again, so submittedCount
        // includes it, but it does not reach the queue.
        if (requested || failedHashes_.count(hash) != 0) {
            requested = true;
            return;
        }
        requested = true;
    }
    {
        std::lock_guard lock(pendingMutex_);
        pendingDescriptions_.push_back(description);
    }
    pendingCondition_.notify_all();
}

RasterShader* ShaderCache::getRasterShader(const ShaderDescription& description) const {
    const std::uint64_t hash = description.hash();
    std::lock_guard lock(compiledMutex_);
    const auto found = compiledShaders_.find(hash);
    return found != compiledShaders_.end() ? found->second.get() : nullptr;
}

void ShaderCache::waitForUberPipelines() {
    if (uberShader_ != nullptr) {
        uberShader_->waitForPipelineCreation();
    }
}

ferrin::RenderPipeline* ShaderCache::pipelineFor(const ShaderDescription& description,
                                                 bool forceUbershader) const {
    if (!forceUbershader) {
        if (const RasterShader* shader = getRasterShader(description)) {
            return shader->pipeline();
        }
    }
    if (uberShader_ == nullptr) {
        return nullptr;
    }
    const bool copyMode = ((description.omH >> 20) & 3u) == cycleCopy;
    // Copy mode turns both depth flags off. Otherwise an omL of 0x30 selects test and write, while
    // 0xC30 selects write alone, because bits 10 and 11 both being set rules out the test.
    const bool depthTest = !copyMode && (description.omL & 0x10u) != 0 && ((description.omL >> 10) & 3u) != 3u;
    const bool depthWrite = !copyMode && (description.omL & 0x20u) != 0;
    const bool coverageAdd = (description.omL & 0x100u) != 0;
    return uberShader_->getPipeline(depthTest, depthWrite, coverageAdd);
}

std::size_t ShaderCache::submittedCount() const {
    std::lock_guard lock(submissionMutex_);
    return requestedHashes_.size();
}

std::size_t ShaderCache::compiledCount() const {
    std::lock_guard lock(compiledMutex_);
    return compiledShaders_.size();
}

std::size_t ShaderCache::failedCount() const {
    std::lock_guard lock(submissionMutex_);
    return failedHashes_.size();
}

// A description that is being built has already left the queue and is not counted.
std::size_t ShaderCache::pendingCount() const {
    std::lock_guard lock(pendingMutex_);
    return pendingDescriptions_.size();
}

// A thread leaves the busy count only back at the top of its loop, after its result or failure is
// stored. Dropped hashes stay in requestedHashes_, so submitting them again does nothing until
// clearCompiled runs.
void ShaderCache::discardPendingAndWait() {
    std::unique_lock lock(pendingMutex_);
    pendingDescriptions_.clear();
    idleCondition_.wait(lock, [this] { return busyThreadCount_ <= 0; });
}

// Pointers handed out by getRasterShader dangle after this. failedHashes_ is kept, so descriptions
// that failed are still turned away.
void ShaderCache::clearCompiled() {
    {
        std::lock_guard lock(compiledMutex_);
        compiledShaders_.clear();
    }
    std::lock_guard lock(submissionMutex_);
    requestedHashes_.clear();
}

std::unique_ptr<RasterShader> ShaderCache::build(const ShaderDescription& description) const {
    if (builder_) {
        return builder_(description);
    }
    if (uberShader_ == nullptr) {
        throw std::runtime_error("the shader cache has not been set up");
    }
    return std::make_unique<RasterShader>(device_, description, uberShader_->pipelineLayout(), shaderFormat_,
                                          multisampling_, &shaderCompiler_, specializationModules_);
}

void ShaderCache::threadLoop(CompileThread* record) {
    setCurrentThreadName("Lumara Shader");
    setCurrentThreadPriority(0);
    while (record->threadRunning) {
        ShaderDescription description;
        {
            std::unique_lock lock(pendingMutex_);
            --busyThreadCount_;
            idleCondition_.notify_all();
            pendingCondition_.wait(
                lock, [&] { return !record->threadRunning || !pendingDescriptions_.empty(); });
            ++busyThreadCount_;
            // A thread woken to stop with an empty queue leaves through the loop condition; if
            // work is queued, it builds one more description first.
            if (pendingDescriptions_.empty()) {
                continue;
            }
            description = pendingDescriptions_.front();
            pendingDescriptions_.pop_front();
        }

        const std::uint64_t hash = description.hash();
        std::unique_ptr<RasterShader> shader;
        bool failed = false;
        try {
            // The build runs with no cache mutex held, so submitting and looking up do not wait
            // for a compile.
            shader = build(description);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Unable to build the raster shader %016" PRIx64 ": %s\n", hash, error.what());
            failed = true;
        } catch (...) {
            std::fprintf(stderr, "Unable to build the raster shader %016" PRIx64 ".\n", hash);
            failed = true;
        }
        if (failed) {
            // One bad description must not end the game: its draws keep the ubershader, and the hash
            // is never requested again, so its failure is told once.
            std::lock_guard lock(submissionMutex_);
            failedHashes_.insert(hash);
            continue;
        }
        std::lock_guard lock(compiledMutex_);
        compiledShaders_[hash] = std::move(shader);
    }
}

void ShaderCache::stopThread(CompileThread& record) {
    {
        // Changing the flag under the mutex keeps it from falling between a thread's check of the
        // wait condition and its going to sleep, where the wake-up would be lost and join would
        // hang.
        std::lock_guard lock(pendingMutex_);
        record.threadRunning = false;
    }
    // All compile threads wait on this one condition, so waking a single one might miss the thread
    // being stopped.
    pendingCondition_.notify_all();
    record.thread.join();
}

} // namespace Lumara
