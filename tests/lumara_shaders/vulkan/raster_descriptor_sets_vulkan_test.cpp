// The raster passes' descriptor sets made on lavapipe with validation on: the texture array at a
// capacity past its first thousand descriptors, written at its first and last slots, and the common
// set with the library's immutable samplers.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "ferrin/vulkan/descriptor_set.h"
#include "lumara/shaders/raster_descriptor_sets.h"

#include <gtest/gtest.h>

namespace ferrin_test {
namespace raster_descriptor_sets_vulkan_test {

class RasterDescriptorSetsTest : public ComputePassTest {};

TEST_F(RasterDescriptorSetsTest, ATextureArrayOfCapacity1501IsCreatedAndWritten) {
    ASSERT_EQ(Lumara::TextureArrayDescriptorSet::unsupportedReason(device_->getCapabilities()), nullptr);
    const Lumara::TextureArrayDescriptorSet textures(device_.get(), 1501);
    ASSERT_NE(textures.get(), nullptr);
    EXPECT_EQ(textures.capacity, 1501u);
    const auto& created = static_cast<const ferrin::VulkanDescriptorSet&>(*textures.get());
    EXPECT_TRUE(created.isValid());
    EXPECT_EQ(created.descriptorCount(), 1501u);
    const std::uint32_t texel = 0xFF00FF00u;
    auto texture = uploadedTexture(1, 1, ferrin::RenderFormat::R8G8B8A8_UNORM, &texel, sizeof(texel));
    for (std::uint32_t slot : {0u, 1u, 1500u}) {
        textures.get()->setTexture(textures.gTextures + slot, texture.get(),
                                   ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    }
    run();

    const Lumara::RasterCommonDescriptorSet common(device_.get(), *library_,
                                                   device_->getCapabilities().raytracing);
    ASSERT_NE(common.get(), nullptr);
    EXPECT_TRUE(static_cast<const ferrin::VulkanDescriptorSet&>(*common.get()).isValid());
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace raster_descriptor_sets_vulkan_test
} // namespace ferrin_test
