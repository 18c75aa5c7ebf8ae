// The shader cache on the recording device: thread counts, one build per description however often
// it is submitted (and again after clearCompiled), the drop of pending work while a running build
// still finishes and is stored, a builder that throws (the draw keeps the ubershader and the
// description is never built again), and the real build from the carried modules.
#include "lumara/frame/shader_cache.h"
#include "lumara/shaders/programs/raster/raster.frag.slot2.h"
#include "lumara/shaders/programs/raster/raster.vert.slot0.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace shader_cache_test {

using Lumara::RasterShader;
using Lumara::ShaderCache;
using Lumara::ShaderDescription;

ShaderDescription described(std::uint32_t n) {
    return {n, 0, 0x30, 0, Lumara::RenderFlag::SmoothShade};
}

// Records every build and lets a test hold builds at a gate; builds real shaders on the recording
// device from the carried modules of slots 0 and 2.
class BuildLog {
public:
    explicit BuildLog(ferrin::RenderDevice& device) : device_(device) {
        modules_[0].parse(reinterpret_cast<const std::uint32_t*>(Lumara::spirv::rasterVertSlot0),
                          sizeof(Lumara::spirv::rasterVertSlot0));
        modules_[2].parse(reinterpret_cast<const std::uint32_t*>(Lumara::spirv::rasterFragSlot2),
                          sizeof(Lumara::spirv::rasterFragSlot2));
    }

    ShaderCache::Builder builder() {
        return [this](const ShaderDescription& description) {
            std::unique_lock lock(mutex_);
            built_.push_back(description.ccL);
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
            if (description.ccL == failing_) throw std::runtime_error("a description no module can take");
            lock.unlock();
            return std::make_unique<RasterShader>(&device_, description, nullptr, ferrin::RenderShaderFormat::SPIRV,
                                                  Lumara::Multisampling(), nullptr, modules_);
        };
    }

    void close() { setOpen(false); }
    void open() { setOpen(true); }
    void failOn(std::uint32_t ccL) { failing_ = ccL; }

    // Waits until `count` builds have started.
    void waitForBuilds(std::size_t count) {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::minutes(1), [&] { return built_.size() >= count; }));
    }
    std::vector<std::uint32_t> built() {
        std::lock_guard lock(mutex_);
        return built_;
    }

private:
    void setOpen(bool value) {
        std::lock_guard lock(mutex_);
        open_ = value;
        changed_.notify_all();
    }

    ferrin::RenderDevice& device_;
    RasterShader::SpecializationModules modules_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint32_t> built_;
    bool open_ = true;
    std::uint32_t failing_ = 0xFFFFFFFFu;
};

class ShaderCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        interface_.capabilities.shaderFormat = ferrin::RenderShaderFormat::SPIRV;
        device_ = interface_.createDevice("");
        log_ = std::make_unique<BuildLog>(*device_);
    }

    // Waits until the cache holds `count` shaders.
    static void waitForCompiled(const ShaderCache& cache, std::size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (cache.compiledCount() < count && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
        ASSERT_EQ(cache.compiledCount(), count);
    }

    ferrin_recording::RecordingInterface interface_;
    std::unique_ptr<ferrin::RenderDevice> device_;
    std::unique_ptr<BuildLog> log_;
    Lumara::ShaderLibrary library_{false, false};
};

TEST(ShaderCacheThreads, CountsFollowTheHardwareThreads) {
    EXPECT_EQ(ShaderCache::compileThreadCount(0), 1u);
    EXPECT_EQ(ShaderCache::compileThreadCount(1), 1u);
    EXPECT_EQ(ShaderCache::compileThreadCount(3), 1u);
    EXPECT_EQ(ShaderCache::compileThreadCount(16), 8u);
    EXPECT_EQ(ShaderCache::uberWorkerCount(1), 1u);
    EXPECT_EQ(ShaderCache::uberWorkerCount(3), 1u);
    EXPECT_EQ(ShaderCache::uberWorkerCount(4), 2u);
    EXPECT_EQ(ShaderCache::uberWorkerCount(16), 8u);
}

TEST_F(ShaderCacheTest, ADescriptionSubmittedAThousandTimesIsBuiltOnceAndAgainAfterClearing) {
    ShaderCache cache(4, 1, log_->builder());
    for (int i = 0; i < 1000; ++i) cache.submit(described(7));
    waitForCompiled(cache, 1);
    ASSERT_NE(cache.getRasterShader(described(7)), nullptr);
    cache.clearCompiled();
    EXPECT_EQ(cache.compiledCount(), 0u);
    EXPECT_EQ(cache.getRasterShader(described(7)), nullptr);
    for (int i = 0; i < 1000; ++i) cache.submit(described(7));
    waitForCompiled(cache, 1);
    cache.discardPendingAndWait();
    EXPECT_EQ(log_->built(), (std::vector<std::uint32_t>{7, 7}));
}

TEST_F(ShaderCacheTest, DiscardingDropsThePendingWorkButStoresTheRunningBuild) {
    ShaderCache cache(1, 1, log_->builder());
    log_->close();
    cache.submit(described(1));
    log_->waitForBuilds(1);
    for (std::uint32_t n = 2; n <= 4; ++n) cache.submit(described(n));
    EXPECT_EQ(cache.pendingCount(), 3u);
    auto discarded = std::async(std::launch::async, [&] { cache.discardPendingAndWait(); });
    while (cache.pendingCount() != 0) std::this_thread::yield();
    log_->open();
    discarded.get();
    EXPECT_EQ(cache.compiledCount(), 1u);
    EXPECT_NE(cache.getRasterShader(described(1)), nullptr);
    // The queue is first in, first out: had the dropped descriptions stayed, they would come first.
    cache.submit(described(5));
    waitForCompiled(cache, 2);
    EXPECT_EQ(log_->built(), (std::vector<std::uint32_t>{1, 5}));
    // Dropped descriptions stay requested until the compiled shaders are cleared.
    cache.submit(described(2));
    cache.discardPendingAndWait();
    EXPECT_EQ(log_->built(), (std::vector<std::uint32_t>{1, 5}));
}

TEST_F(ShaderCacheTest, AThrowingBuildLeavesTheDrawOnTheUbershaderAndIsNotRetried) {
    ShaderCache cache(2, 1, log_->builder());
    cache.setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, library_, Lumara::Multisampling());
    cache.waitForUberPipelines();
    log_->failOn(3);
    const ShaderDescription bad = described(3);
    testing::internal::CaptureStderr();
    cache.submit(bad);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (cache.failedCount() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    cache.discardPendingAndWait();
    cache.clearCompiled();
    cache.submit(bad);
    cache.submit(described(4));
    waitForCompiled(cache, 1);
    cache.discardPendingAndWait();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(cache.failedCount(), 1u);
    EXPECT_EQ(log_->built(), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_NE(errors.find("Unable to build the raster shader"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Unable to build"), errors.rfind("Unable to build")) << errors;
    EXPECT_EQ(cache.getRasterShader(bad), nullptr);
    // omL 0x30: depth compare and update; the ubershader's pipeline 3.
    EXPECT_EQ(cache.pipelineFor(bad, false), cache.getUberShader()->getPipeline(true, true, false));
    EXPECT_EQ(cache.pipelineFor(described(4), false), cache.getRasterShader(described(4))->pipeline());
    EXPECT_EQ(cache.pipelineFor(described(4), true), cache.getUberShader()->getPipeline(true, true, false));
}

TEST_F(ShaderCacheTest, SetUpCachesBuildFromTheCarriedModules) {
    ShaderCache cache(ShaderCache::compileThreadCount(4), ShaderCache::uberWorkerCount(4));
    EXPECT_EQ(cache.threadCount(), 2u);
    EXPECT_EQ(cache.uberThreadCount(), 2u);
    cache.setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, library_, Lumara::Multisampling());
    cache.waitForUberPipelines();
    const ShaderDescription flat{0, 0, 0x100, 0, 0};
    cache.submit(described(9));
    cache.submit(flat);
    waitForCompiled(cache, 2);
    const auto* recording = static_cast<ferrin_recording::RecordingDevice*>(device_.get());
    // Eleven ubershader pipelines, then one per description, each with the vertex and pixel entry.
    EXPECT_EQ(recording->createdGraphicsPipelines().size(), 13u);
    EXPECT_NE(cache.getRasterShader(flat), nullptr);
    EXPECT_EQ(cache.getRasterShader(flat)->description(), flat);

    // A multisampling change: the old work dropped, the shaders cleared, a new ubershader.
    cache.discardPendingAndWait();
    cache.clearCompiled();
    cache.setup(device_.get(), ferrin::RenderShaderFormat::SPIRV, library_, Lumara::Multisampling());
    cache.waitForUberPipelines();
    cache.submit(flat);
    waitForCompiled(cache, 1);
    EXPECT_EQ(recording->createdGraphicsPipelines().size(), 25u);
}

} // namespace shader_cache_test
