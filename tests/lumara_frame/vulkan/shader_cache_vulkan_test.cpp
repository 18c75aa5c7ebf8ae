// The shader cache on lavapipe with validation on: set up with the device's shader library, its
// ubershader's pipelines are waited for and a submitted description becomes a specialised pipeline
// built from the carried modules by a "Lumara Shader" thread; a multisampled setup builds the
// multisampled modules' pipeline.
#include "lumara/frame/shader_cache.h"
#include "lumara/shaders/shader_library.h"

#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace shader_cache_vulkan_test {

using Lumara::ShaderCache;
using Lumara::ShaderDescription;

class ShaderCacheVulkanTest : public ferrin_test::VulkanTest {};

TEST_F(ShaderCacheVulkanTest, ASubmittedDescriptionBecomesASpecialisedPipeline) {
    Lumara::ShaderLibrary library(false, false);
    library.setupCommonShaders(*interface_, *device_);
    {
        ShaderCache cache(1, 2);
        const ferrin::RenderShaderFormat format = interface_->getCapabilities().shaderFormat;
        ASSERT_EQ(format, ferrin::RenderShaderFormat::SPIRV);
        for (const std::uint32_t samples : {1u, 4u}) {
            cache.discardPendingAndWait();
            cache.clearCompiled();
            Lumara::Multisampling multisampling;
            multisampling.sampleCount = samples;
            cache.setup(device_.get(), format, library, multisampling);
            cache.waitForUberPipelines();
            // Two cycles, depth compare and update, a texel and shade combiner, flat shading.
            const ShaderDescription description{0x00121824u, 0xFF3FFFFFu, 0x0C184B50u | 0x30, 1u << 20,
                                                Lumara::RenderFlag::UsesTexel0};
            cache.submit(description);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (cache.compiledCount() == 0 && cache.failedCount() == 0 &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(cache.failedCount(), 0u) << samples;
            ASSERT_NE(cache.getRasterShader(description), nullptr) << samples;
            EXPECT_NE(cache.getRasterShader(description)->pipeline(), nullptr);
            EXPECT_EQ(cache.pipelineFor(description, false), cache.getRasterShader(description)->pipeline());
        }
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace shader_cache_vulkan_test
