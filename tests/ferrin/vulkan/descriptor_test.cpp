// Descriptor sets and pipeline layouts on lavapipe: writes of every kind land at the binding and
// element of their flat index, boundless sets allocate their variable size, and immutable samplers
// and push-constant ranges make valid layouts.
#include "vulkan_harness.h"

#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "ferrin/vulkan/sampler.h"

namespace ferrin_test {
namespace descriptor_test {

using ferrin::RenderDescriptorRangeType;
using ferrin::RenderFormat;
using ferrin::RenderHeapType;

// Only a texture written by shaders needs another flag: Vulkan accepts an image in a storage
// descriptor only if it was created for that use.
ferrin::RenderTextureDesc smallTexture(std::uint32_t flags = ferrin::RenderTextureFlag::NONE) {
    return textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 16, 16, RenderFormat::R8G8B8A8_UNORM,
                       flags);
}

TEST_F(VulkanTest, WritesOfEveryKindLandAtTheirFlatIndex) {
    // Each range gives a type, a count and a binding. Flat indices number the descriptors through
    // all ranges in order: 0 is the constant buffer, 1 to 4 the textures, 5 and 6 the samplers,
    // then 7, 8 and 9 the last three. From index 2 on they no longer equal the binding.
    const ferrin::RenderDescriptorRange ranges[] = {
        {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0},
        {RenderDescriptorRangeType::TEXTURE, 4, 1},
        {RenderDescriptorRangeType::SAMPLER, 2, 5},
        {RenderDescriptorRangeType::FORMATTED_BUFFER, 1, 6},
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 7},
        {RenderDescriptorRangeType::READ_WRITE_TEXTURE, 1, 8},
    };
    const ferrin::RenderDescriptorSetDesc setDesc{ranges, std::size(ranges)};
    auto set = device_->createDescriptorSet(setDesc);
    auto& vulkanSet = static_cast<ferrin::VulkanDescriptorSet&>(*set);
    ASSERT_TRUE(vulkanSet.isValid());
    // The counts add up to 1 + 4 + 2 + 1 + 1 + 1 = 10.
    EXPECT_EQ(vulkanSet.descriptorCount(), 10u);

    auto constants = device_->createBuffer({256, RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::CONSTANT});
    auto texels = device_->createBuffer({256, RenderHeapType::DEFAULT, ferrin::RenderBufferFlag::FORMATTED});
    // A formatted buffer is read through a view that gives its texel format, so the view is
    // created here and passed with the buffer at index 7.
    auto texelView = texels->createBufferFormattedView(RenderFormat::R32_FLOAT);
    auto structured =
        device_->createBuffer({256, RenderHeapType::DEFAULT, ferrin::RenderBufferFlag::STORAGE});
    auto texture = device_->createTexture(smallTexture());
    auto storage = device_->createTexture(smallTexture(ferrin::RenderTextureFlag::STORAGE));
    ferrin::RenderTextureViewDesc viewDesc;
    viewDesc.format = RenderFormat::R8G8B8A8_UNORM;
    viewDesc.dimension = ferrin::RenderTextureViewDimension::TEXTURE_2D;
    auto view = texture->createTextureView(viewDesc);
    auto sampler = device_->createSampler({});

    set->setBuffer(0, constants.get(), 0, nullptr, nullptr);
    // Index 3 names a view of its own while the other three pass null, so both ways of binding a
    // texture are written.
    for (std::uint32_t i = 1; i <= 4; ++i) {
        set->setTexture(i, texture.get(), ferrin::RenderTextureLayout::SHADER_READ,
                        i == 3 ? view.get() : nullptr);
    }
    set->setSampler(5, sampler.get());
    set->setSampler(6, sampler.get());
    set->setBuffer(7, texels.get(), 0, nullptr, texelView.get());
    const ferrin::RenderBufferStructuredView elements{16, 4};
    set->setBuffer(8, structured.get(), 0, &elements, nullptr);
    // Vulkan expects a storage image in the GENERAL layout, unlike the sampled textures above.
    set->setTexture(9, storage.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
    // A null resource changes nothing.
    set->setBuffer(0, nullptr, 0, nullptr, nullptr);
    set->setTexture(1, nullptr, ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    set->setSampler(5, nullptr);
    // Index 0 holds a constant buffer, so the null has to be turned away before the kind is
    // checked, or a debug build would stop at its assertion.
    set->setAccelerationStructure(0, nullptr);

    const ferrin::DescriptorBindingTable& table = vulkanSet.layout().table();
    // The textures start at flat index 1, so index 3 is element 3 - 1 = 2 of binding 1.
    EXPECT_EQ(table.slot(3)->binding, 1u);
    EXPECT_EQ(table.slot(3)->arrayElement, 2u);
    // The samplers start at flat index 5, so index 6 is element 1 of binding 5, although another
    // range has binding 6.
    EXPECT_EQ(table.slot(6)->binding, 5u);
    EXPECT_EQ(table.slot(6)->arrayElement, 1u);
    EXPECT_EQ(table.slot(9)->type, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);
}

// Writes that would hand the driver something it cannot take are dropped (a debug build stops at
// its assertion instead): the harness fails the test on any validation error they would cause.
TEST_F(VulkanTest, WritesThatCannotReachTheDriverAreDropped) {
    // Flat indices 0 and 1 are textures and 2 is the sampler, so 3 is the first index outside the
    // set.
    const ferrin::RenderDescriptorRange ranges[] = {{RenderDescriptorRangeType::TEXTURE, 2, 0},
                                                    {RenderDescriptorRangeType::SAMPLER, 1, 1}};
    auto set = device_->createDescriptorSet({ranges, 2});
    ASSERT_TRUE(static_cast<ferrin::VulkanDescriptorSet&>(*set).isValid());
    auto texture = device_->createTexture(smallTexture());
    auto sampler = device_->createSampler({});
    // Creating a texture of unknown format reports an error; the capture keeps that expected text
    // out of the test's output.
    testing::internal::CaptureStderr();
    auto failed = device_->createTexture(
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 16, 16, RenderFormat::UNKNOWN));
    testing::internal::GetCapturedStderr();
    constexpr auto layout = ferrin::RenderTextureLayout::SHADER_READ;

    // Past the set's three descriptors, a kind the binding does not hold, and a texture that failed.
    EXPECT_DEBUG_DEATH(set->setTexture(3, texture.get(), layout, nullptr), "past the set");
    // The largest index would wrap to 0 if the bounds check added one to it.
    EXPECT_DEBUG_DEATH(set->setSampler(UINT32_MAX, sampler.get()), "past the set");
    EXPECT_DEBUG_DEATH(set->setSampler(0, sampler.get()), "kind the binding does not hold");
    EXPECT_DEBUG_DEATH(set->setTexture(2, texture.get(), layout, nullptr), "kind the binding does not hold");
    // Index 1 is in range and of the right kind, which leaves the failed texture as the only
    // reason to refuse.
    EXPECT_DEBUG_DEATH(set->setTexture(1, failed.get(), layout, nullptr), "failed");
}

TEST_F(VulkanTest, BoundlessSetsAllocateTheirVariableSize) {
    ASSERT_TRUE(device_->getCapabilities().descriptorIndexing);
    // The boundless range stands last because Vulkan allows a variable descriptor count only on
    // the highest binding of a set. Its 1000 is the upper limit in the layout, not the number
    // allocated.
    const ferrin::RenderDescriptorRange ranges[] = {
        {RenderDescriptorRangeType::SAMPLER, 1, 0},
        {RenderDescriptorRangeType::TEXTURE, 1000, 1},
    };
    auto texture = device_->createTexture(smallTexture());
    // Each pair holds the requested size and the expected total including the sampler. A size of 0
    // still gives one texture, 1 + 1 = 2, and 256 gives 1 + 256 = 257.
    for (const auto& [boundlessSize, writable] : {std::pair{0u, 2u}, std::pair{256u, 257u}}) {
        auto set = device_->createDescriptorSet({ranges, 2, true, boundlessSize});
        auto& vulkanSet = static_cast<ferrin::VulkanDescriptorSet&>(*set);
        ASSERT_TRUE(vulkanSet.isValid());
        EXPECT_EQ(vulkanSet.descriptorCount(), writable);
        // The last allocated element; the rest stay unwritten (partially bound).
        set->setTexture(writable - 1, texture.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    }
}

TEST_F(VulkanTest, PipelineLayoutsTakeSetsWithImmutableSamplersAndPushConstants) {
    auto first = device_->createSampler({});
    ferrin::RenderSamplerDesc nearest;
    nearest.minFilter = nearest.magFilter = ferrin::RenderFilter::NEAREST;
    auto second = device_->createSampler(nearest);
    // One sampler for each of the range's two descriptors. The descriptions keep pointers to these
    // arrays, so they must live until the layout has been created.
    const ferrin::RenderSampler* immutable[] = {first.get(), second.get()};
    ferrin::RenderDescriptorRange samplers{RenderDescriptorRangeType::SAMPLER, 2, 0};
    samplers.immutableSampler = immutable;
    const ferrin::RenderDescriptorRange textures[] = {{RenderDescriptorRangeType::TEXTURE, 8, 0}};
    const ferrin::RenderDescriptorSetDesc sets[] = {{&samplers, 1}, {textures, 1, true, 8}};
    // The ranges take bytes 0 to 15 for the graphics stages and 16 to 31 for compute. Vulkan does
    // not allow two ranges of a layout to name the same stage.
    const ferrin::RenderPushConstantRange pushConstants[] = {
        {0, 0, 0, 16, ferrin::RenderShaderStageFlag::VERTEX | ferrin::RenderShaderStageFlag::PIXEL},
        {0, 0, 16, 16, ferrin::RenderShaderStageFlag::COMPUTE},
    };
    ferrin::RenderPipelineLayoutDesc desc;
    desc.pushConstantRanges = pushConstants;
    desc.pushConstantRangesCount = 2;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 2;
    auto layout = device_->createPipelineLayout(desc);
    auto& vulkanLayout = static_cast<ferrin::VulkanPipelineLayout&>(*layout);
    ASSERT_TRUE(vulkanLayout.isValid());
    ASSERT_EQ(vulkanLayout.setLayouts().size(), 2u);
    ASSERT_EQ(vulkanLayout.pushConstantRanges().size(), 2u);
    // The pixel stage has to come out as Vulkan's fragment stage.
    EXPECT_EQ(vulkanLayout.pushConstantRanges()[0].stageFlags,
              VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(vulkanLayout.pushConstantRanges()[1].offset, 16u);

    // A set with a range type outside the table refuses the layout.
    const ferrin::RenderDescriptorRange unknown[] = {{RenderDescriptorRangeType::UNKNOWN, 1, 0}};
    const ferrin::RenderDescriptorSetDesc badSets[] = {{unknown, 1}};
    // The description is used again with its valid push constants, so the unknown range type is
    // the only thing that can cause the refusal.
    desc.descriptorSetDescs = badSets;
    desc.descriptorSetDescsCount = 1;
    testing::internal::CaptureStderr();
    auto refused = device_->createPipelineLayout(desc);
    // The failure is reported twice, in order: first for the descriptor set layout, then for the
    // pipeline layout that depends on it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateDescriptorSetLayout failed with error code 0xFFFFFFF3.\n"
              "vkCreatePipelineLayout failed with error code 0xFFFFFFF3.\n");
    // A refused layout is still returned as an object, so a caller has to ask isValid() and cannot
    // rely on a null pointer.
    EXPECT_FALSE(static_cast<ferrin::VulkanPipelineLayout&>(*refused).isValid());
}

} // namespace descriptor_test
} // namespace ferrin_test
