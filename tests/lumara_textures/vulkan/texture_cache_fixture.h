// The pieces a texture cache runs on in the GPU tests: the common shaders and its direct and copy
// workers; the cache itself is made by each test, torn down before them.
#pragma once

#include "lumara/frame/render_worker.h"
#include "lumara/shaders/shader_library.h"
#include "lumara/textures/texture_cache.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <memory>

namespace ferrin_test {

class TextureCacheFixture : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<Lumara::ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        direct_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Texture Direct",
                                                         ferrin::RenderCommandListType::DIRECT);
        copy_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Texture Copy",
                                                       ferrin::RenderCommandListType::COPY);
    }

    void TearDown() override {
        cache_.reset();
        copy_.reset();
        direct_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    std::unique_ptr<Lumara::ShaderLibrary> library_;
    std::unique_ptr<Lumara::RenderWorker> direct_;
    std::unique_ptr<Lumara::RenderWorker> copy_;
    std::unique_ptr<Lumara::TextureCache> cache_;
};

} // namespace ferrin_test
