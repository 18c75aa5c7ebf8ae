// The texture cache's stream workers on lavapipe, reading the texture loaders' images through a
// folder pack: the newest request is served first, every file load counts once in the statistics
// whether or not the file exists, and requests from several threads at once reach the workers
// (run under ThreadSanitizer).
#include "lumara/app/file_system_directory.h"
#include "lumara/frame/current_thread.h"
#include "tests/lumara_textures/vulkan/texture_cache_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace ferrin_test {
namespace stream_workers_vulkan_test {

class StreamWorkersTest : public TextureCacheFixture {
protected:
    // A cache with the workers and the loaders' images as pack 0.
    void makeCache(uint32_t streamWorkers) {
        cache_ =
            std::make_unique<Lumara::TextureCache>(direct_.get(), copy_.get(), streamWorkers, library_.get());
        // A pool without a budget would release each streamed texture as soon as it arrived.
        cache_->setReplacementPoolMaxSize(uint64_t(1) << 30);
        std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
        cache_->textureMap.replacementMap.fileSystems.push_back(
            std::make_unique<Lumara::FileSystemDirectory>(ZANTH_TEXTURE_LOADING_FIXTURES));
        cache_->textureMap.replacementMap.pendingStreamMaps.resize(1);
    }

    // The paths of the streamed textures the cache thread has handed to the replacement map, once
    // there are `count`.
    std::vector<std::string> loadedPaths(size_t count) {
        cache_->waitForStreamWorkers(false);
        while (true) {
            {
                std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
                const auto& loaded = cache_->textureMap.replacementMap.loadedTextureMap;
                if (loaded.size() >= count) {
                    std::vector<std::string> paths;
                    for (const auto& [key, entry] : loaded) paths.push_back(entry.relativePath);
                    std::sort(paths.begin(), paths.end());
                    return paths;
                }
            }
            Lumara::sleepMilliseconds(1);
        }
    }
};

TEST_F(StreamWorkersTest, TheNewestRequestLoadsFirstAndReachesTheReplacementMap) {
    makeCache(1);
    EXPECT_EQ(cache_->getAverageStreamLoadTime(), 0u);
    cache_->queueStreamRequests({{0, "pattern.png", false}, {0, "none.dds", false}});
    EXPECT_EQ(loadedPaths(2), (std::vector<std::string>{"none.dds", "pattern.png"}));
    EXPECT_EQ(cache_->streamLoadCount(), 2u);
    cache_->queueStreamRequests({{0, "pixel.png", true}});
    loadedPaths(3);

    std::lock_guard<std::mutex> lock(cache_->textureMapMutex);
    const Lumara::ReplacementMap& map = cache_->textureMap.replacementMap;
    const Lumara::Texture* pattern = map.getLoadedTexture(0, "pattern.png");
    const Lumara::Texture* none = map.getLoadedTexture(0, "none.dds");
    const Lumara::Texture* preloaded = map.getLoadedTexture(0, "pixel.png");
    // New evictable textures enter the unused list at its front: the one loaded last stands first.
    EXPECT_EQ(map.unusedTextureList, (std::list<Lumara::Texture*>{const_cast<Lumara::Texture*>(pattern),
                                                                  const_cast<Lumara::Texture*>(none)}));
    EXPECT_FALSE(map.textureToLoadedMap.contains(preloaded));
    EXPECT_EQ(pattern->width, 16u);
    EXPECT_EQ(pattern->height, 8u);
    EXPECT_EQ(none->mipmaps, 4u);
    EXPECT_EQ(map.poolUsedSize, preloaded->memorySize);
    EXPECT_EQ(map.poolCachedSize, preloaded->memorySize + pattern->memorySize + none->memorySize);
}

TEST_F(StreamWorkersTest, AFileThatIsMissingOrDoesNotDecodeCountsOnceAndLoadsNothing) {
    makeCache(1);
    cache_->queueStreamRequests({{0, "missing.png", false}});
    cache_->waitForStreamWorkers(false);
    EXPECT_EQ(cache_->streamLoadCount(), 1u);
    // Bytes that are no image, a pack that does not exist and an empty path (not even counted).
    cache_->queueStreamRequests({{0, "pattern.rgba", false}, {7, "pattern.png", false}, {0, "", false}});
    cache_->waitForStreamWorkers(false);
    EXPECT_EQ(cache_->streamLoadCount(), 3u);
    cache_->queueStreamRequests({{0, "pixel.png", false}});
    EXPECT_EQ(loadedPaths(1), std::vector<std::string>{"pixel.png"});
}

TEST_F(StreamWorkersTest, RequestsFromSeveralThreadsAllReachTheWorkers) {
    makeCache(2);
    const char* names[] = {"pixel.png", "missing.png", "dxt1.dds", "pattern.png"};
    std::vector<std::thread> requesters;
    for (int t = 0; t < 3; t++) {
        requesters.emplace_back([&, t] {
            for (int i = 0; i < 8; i++) cache_->queueStreamRequests({{0, names[(t + i) % 4], false}});
        });
    }
    for (std::thread& requester : requesters) requester.join();
    cache_->waitForStreamWorkers(false);
    EXPECT_EQ(cache_->streamLoadCount(), 24u);
    // A file streamed again while the map holds it is not kept twice.
    EXPECT_EQ(loadedPaths(3), (std::vector<std::string>{"dxt1.dds", "pattern.png", "pixel.png"}));

    // A cache torn down with requests still queued drops them.
    cache_->queueStreamRequests(std::vector<Lumara::StreamRequest>(20, {0, "pattern.png", false}));
    cache_.reset();
}

} // namespace stream_workers_vulkan_test
} // namespace ferrin_test
