// Shaders and pipelines on lavapipe, with the embedded test shaders: a compute fill and a
// full-screen triangle whose results show that the specialisation constants arrived, a graphics
// pipeline built state by state, and a ray-tracing pipeline's group numbering.
#include "one_shot_commands.h"
#include "test_objects.h"
#include "vulkan_harness.h"

#include "ferrin/vulkan/acceleration_structure.h"
#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/descriptor_set.h"
#include "ferrin/vulkan/framebuffer.h"
#include "ferrin/vulkan/graphics_pipeline.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "ferrin/vulkan/raytracing_pipeline.h"
#include "ferrin/vulkan/shader.h"
#include "ferrin/vulkan/texture.h"
#include "test_shaders/fill.comp.h"
#include "test_shaders/full_screen_triangle.vert.h"
#include "test_shaders/ray_closest_hit.rchit.h"
#include "test_shaders/ray_generation.rgen.h"
#include "test_shaders/ray_miss.rmiss.h"
#include "test_shaders/spec_color.frag.h"

#include <bit>
#include <cstring>

namespace ferrin_test {
namespace pipeline_test {

using ferrin::RenderFormat;
using ferrin::RenderHeapType;
namespace shaders = ferrin_test::shaders;

TEST_F(VulkanTest, AComputeFillTakesItsSpecialisationConstant) {
    // 256 values of 4 bytes make buffers of 1024 bytes.
    constexpr std::uint32_t count = 256;
    // The shader writes to memory in the default heap, and the values are then copied to a
    // readback buffer that the test can map.
    auto values =
        device_->createBuffer({count * 4, RenderHeapType::DEFAULT, ferrin::RenderBufferFlag::STORAGE});
    auto readback =
        device_->createBuffer({count * 4, RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
    const ferrin::RenderDescriptorRange storage{
        ferrin::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0};
    // The set and the pipeline layout are made from this one description, which keeps them
    // compatible when the set is bound.
    const ferrin::RenderDescriptorSetDesc setDesc{&storage, 1};
    auto set = device_->createDescriptorSet(setDesc);
    set->setBuffer(0, values.get(), 0, nullptr, nullptr);
    ferrin::RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    auto layout = device_->createPipelineLayout(layoutDesc);
    auto fill = shader(*device_, shaders::fillComp);
    // The shader is expected to write this value plus the index, so a constant that does not
    // arrive shows in every element.
    const ferrin::RenderSpecConstant base{0, 1000};
    auto pipeline = device_->createComputePipeline({layout.get(), fill.get(), &base, 1});
    const auto& vulkanPipeline = static_cast<ferrin::VulkanPipeline&>(*pipeline);
    ASSERT_TRUE(vulkanPipeline.isValid());
    EXPECT_EQ(vulkanPipeline.type(), ferrin::RenderPipelineType::COMPUTE);
    // A compute pipeline has a single program, so any name gives index 0.
    EXPECT_EQ(pipeline->getProgram("anything").index, 0u);

    OneShotCommands commands(*device_);
    commands.run([&](VkCommandBuffer commandBuffer) {
        const VkDescriptorSet handle = static_cast<ferrin::VulkanDescriptorSet&>(*set).vk();
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline.vk());
        vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE,
                                static_cast<ferrin::VulkanPipelineLayout&>(*layout).vk(), 0, 1, &handle, 0,
                                nullptr);
        // 256 / 64 = 4 groups, each of which has to fill 64 values for the check below to pass.
        vkCmdDispatch(commandBuffer, count / 64, 1, 1);
        // Makes the shader's writes visible to the copy; without it the copy could read the buffer
        // before the fill is done.
        memoryBarrier(commandBuffer);
        const VkBufferCopy region{0, 0, count * 4};
        vkCmdCopyBuffer(commandBuffer, vk(values), vk(readback), 1, &region);
    });
    const auto* read = static_cast<const std::uint32_t*>(readback->map(0, nullptr));
    ASSERT_NE(read, nullptr);
    // ASSERT stops at the first wrong value instead of printing up to 256 failures.
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(read[i], 1000 + i) << i;
    readback->unmap(0, nullptr);
}

TEST_F(VulkanTest, AFullScreenTriangleDrawsTheSpecialisedColourThroughAViewsFormat) {
    // The texture is typeless; the framebuffer and the pipeline see it through a BGRA view.
    auto target = device_->createTexture(textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 64, 64,
                                                     RenderFormat::R8G8B8A8_TYPELESS,
                                                     ferrin::RenderTextureFlag::RENDER_TARGET));
    ferrin::RenderTextureViewDesc viewDesc;
    // A typeless format does not say how to read its bytes, so the view has to name one. This one
    // also swaps red and blue against the order in the texture's own format.
    viewDesc.format = RenderFormat::B8G8R8A8_UNORM;
    viewDesc.dimension = ferrin::RenderTextureViewDimension::TEXTURE_2D;
    auto view = target->createTextureView(viewDesc);
    const ferrin::RenderTextureView* views[] = {view.get()};
    ferrin::RenderFramebufferDesc framebufferDesc;
    // The attachments are given as views here, not as textures, so the framebuffer takes the
    // view's format and still finds the size of 64.
    framebufferDesc.colorAttachmentViews = views;
    framebufferDesc.colorAttachmentsCount = 1;
    auto framebuffer = device_->createFramebuffer(framebufferDesc);
    const auto& vulkanFramebuffer = static_cast<ferrin::VulkanFramebuffer&>(*framebuffer);
    ASSERT_TRUE(vulkanFramebuffer.isValid());
    EXPECT_EQ(framebuffer->getWidth(), 64u);

    // An empty layout is enough: the shaders get their input from the specialisation constants and
    // no descriptor set is bound.
    auto layout = device_->createPipelineLayout({});
    auto vertex = shader(*device_, shaders::fullScreenTriangleVert);
    auto pixel = shader(*device_, shaders::specColorFrag);
    // The values travel as raw 32-bit patterns, so a float is passed by its bits: 1.0f is
    // 0x3F800000. The ids 3 and 7 leave gaps, so constants matched by position instead of id would
    // not reach the shader.
    const ferrin::RenderSpecConstant colour[] = {{3, std::bit_cast<std::uint32_t>(1.0f)},
                                                 {7, std::bit_cast<std::uint32_t>(0.5f)}};
    ferrin::RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.vertexShader = vertex.get();
    pipelineDesc.pixelShader = pixel.get();
    // The view's format, not the texture's: the pipeline and the framebuffer must agree on it for
    // their render passes to be compatible.
    pipelineDesc.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
    pipelineDesc.renderTargetCount = 1;
    pipelineDesc.specConstants = colour;
    pipelineDesc.specConstantsCount = 2;
    auto pipeline = device_->createGraphicsPipeline(pipelineDesc);
    const auto& vulkanPipeline = static_cast<ferrin::VulkanGraphicsPipeline&>(*pipeline);
    ASSERT_TRUE(vulkanPipeline.isValid());

    auto readback =
        device_->createBuffer({64 * 64 * 4, RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
    const VkImage image = static_cast<ferrin::VulkanTexture&>(*target).vk();
    OneShotCommands commands(*device_);
    commands.run([&](VkCommandBuffer commandBuffer) {
        // From the undefined layout the old contents may be dropped, which does no harm as the
        // triangle covers the whole image.
        transitionImage(commandBuffer, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        VkRenderPassBeginInfo beginInfo{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
        // The framebuffer's own render pass is begun, while the pipeline was made without seeing
        // the framebuffer. Vulkan accepts the pair because the attachments match in format and
        // sample count.
        beginInfo.renderPass = vulkanFramebuffer.renderPass();
        beginInfo.framebuffer = vulkanFramebuffer.vk();
        beginInfo.renderArea = {{0, 0}, {64, 64}};
        vkCmdBeginRenderPass(commandBuffer, &beginInfo, VK_SUBPASS_CONTENTS_INLINE);
        const VkViewport viewport{0, 0, 64, 64, 0, 1};
        const VkRect2D scissor{{0, 0}, {64, 64}};
        // The viewport and the scissor are recorded with the commands, before the draw that
        // depends on them.
        vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
        vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline.vk());
        // No vertex buffer is bound, so the vertex shader has to make the three corners by itself.
        vkCmdDraw(commandBuffer, 3, 1, 0, 0);
        vkCmdEndRenderPass(commandBuffer);
        // Comes after the render pass has ended. It waits for the colour writes and brings the
        // image into the layout that the copy names.
        transitionImage(commandBuffer, image, VK_IMAGE_ASPECT_COLOR_BIT,
                        VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        // The zeroed row length and image height mean tightly packed rows, so pixel (x, y) lies at
        // (y * 64 + x) * 4.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {64, 64, 1};
        vkCmdCopyImageToBuffer(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, vk(readback), 1,
                               &region);
    });
    const auto* pixels = static_cast<const std::uint8_t*>(readback->map(0, nullptr));
    ASSERT_NE(pixels, nullptr);
    // Blue, green, red, alpha in memory: red 1.0 and green 0.5 from the constants.
    for (std::size_t offset :
         {std::size_t(0), std::size_t(64 * 64 * 4 - 4), std::size_t(33 * 64 * 4 + 17 * 4)}) {
        // The offsets are the first pixel, the last one at 16384 - 4 = 16380, and one inside at
        // row 33, column 17: 33 * 256 + 17 * 4 = 8516. Both corners show that the triangle reaches
        // the edges.
        EXPECT_EQ(pixels[offset + 0], 0) << offset;
        // 0.5 * 255 = 127.5 lies between two values and may round either way, so 127 passes as
        // well as 128.
        EXPECT_NEAR(pixels[offset + 1], 128, 1) << offset;
        EXPECT_EQ(pixels[offset + 2], 255) << offset;
        EXPECT_EQ(pixels[offset + 3], 255) << offset;
    }
    readback->unmap(0, nullptr);
}

TEST_F(VulkanTest, GraphicsPipelinesAreBuiltStateByState) {
    SolidColorSetup setup(*device_, RenderFormat::R8G8B8A8_UNORM);
    // A copy to change freely. It still holds plain pointers to objects it does not own, so the
    // setup has to stay in scope as long as the copies are used.
    ferrin::RenderGraphicsPipelineDesc desc = setup.desc;
    desc.primitiveTopology = ferrin::RenderPrimitiveTopology::TRIANGLE_STRIP;
    desc.cullMode = ferrin::RenderCullMode::BACK;
    desc.frontFace = ferrin::RenderFrontFace::COUNTER_CLOCKWISE;
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = ferrin::RenderComparisonFunction::GREATER_EQUAL;
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    desc.dynamicDepthBias = true;
    desc.stencilEnabled = true;
    desc.stencilFrontFace.passOp = ferrin::RenderStencilOp::REPLACE;
    desc.renderTargetCount = 2;
    for (std::uint32_t i = 0; i < 2; ++i) {
        desc.renderTargetFormat[i] = RenderFormat::R8G8B8A8_UNORM;
        // Usual alpha blending, set for each target by itself: the source colour times its alpha
        // plus the target's colour times one minus that alpha.
        desc.renderTargetBlend[i].blendEnabled = 1;
        desc.renderTargetBlend[i].srcBlend = ferrin::RenderBlend::SRC_ALPHA;
        desc.renderTargetBlend[i].dstBlend = ferrin::RenderBlend::INV_SRC_ALPHA;
    }
    auto pipeline = device_->createGraphicsPipeline(desc);
    const auto& vulkanPipeline = static_cast<ferrin::VulkanGraphicsPipeline&>(*pipeline);
    EXPECT_TRUE(vulkanPipeline.isValid());
    // No framebuffer is passed in, so the pipeline makes a render pass of its own from the formats
    // in the description.
    EXPECT_NE(vulkanPipeline.renderPass(), VkRenderPass(VK_NULL_HANDLE));
    EXPECT_EQ(pipeline->getProgram("anything").index, 0u);

    // Without targets and depth there is still one viewport; a static bias and a logic operation.
    ferrin::RenderGraphicsPipelineDesc bare = desc;
    // The formats and blend states of both targets stay filled in; the count of 0 is what leaves
    // them out.
    bare.renderTargetCount = 0;
    // An unknown format stands for no depth target, even though the depth and stencil tests are
    // still switched on in the copy.
    bare.depthTargetFormat = RenderFormat::UNKNOWN;
    // With the dynamic bias off, the slope value set next becomes part of the pipeline instead of
    // being given with the commands.
    bare.dynamicDepthBias = false;
    bare.slopeScaledDepthBias = 1.5f;
    bare.logicOpEnabled = true;
    bare.logicOp = ferrin::RenderLogicOperation::XOR;
    auto barePipeline = device_->createGraphicsPipeline(bare);
    EXPECT_TRUE(static_cast<ferrin::VulkanGraphicsPipeline&>(*barePipeline).isValid());

    // A value outside a table and a missing vertex shader are refused before the driver.
    ferrin::RenderGraphicsPipelineDesc unknownTopology = desc;
    // Each of the two differs in one field from a description that was accepted above, so the
    // refusal can be put down to that field.
    unknownTopology.primitiveTopology = ferrin::RenderPrimitiveTopology::UNKNOWN;
    ferrin::RenderGraphicsPipelineDesc noVertexShader = desc;
    noVertexShader.vertexShader = nullptr;
    for (const ferrin::RenderGraphicsPipelineDesc& refused : {unknownTopology, noVertexShader}) {
        // Captured anew on each pass, so each description has to print the message exactly once.
        testing::internal::CaptureStderr();
        auto made = device_->createGraphicsPipeline(refused);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vkCreateGraphicsPipelines failed with error code 0xFFFFFFF3.\n");
        // The call returns an object even when it refuses, and isValid() is what tells the caller.
        EXPECT_FALSE(static_cast<ferrin::VulkanGraphicsPipeline&>(*made).isValid());
    }
}

TEST_F(VulkanTest, ARayTracingPipelineNumbersItsShaderGroups) {
    // Comes before any ray-tracing object is made, so a device without the feature skips the test
    // instead of failing it.
    if (!device_->getCapabilities().raytracing) GTEST_SKIP() << "the device has no ray tracing";
    auto layout = device_->createPipelineLayout({});
    auto generation = shader(*device_, shaders::rayGenerationRgen);
    auto miss = shader(*device_, shaders::rayMissRmiss);
    auto closestHit = shader(*device_, shaders::rayClosestHitRchit);
    using ferrin::RenderRaytracingShaderType;
    // Each symbol has two names: the entry point in the shader, which is "main" in all three, and
    // the exported name by which the rest of the description and getProgram refer to it.
    const ferrin::RenderRaytracingPipelineLibrarySymbol generationSymbol{
        "main", RenderRaytracingShaderType::RAYGEN, "generate"};
    const ferrin::RenderRaytracingPipelineLibrarySymbol missSymbol{"main", RenderRaytracingShaderType::MISS,
                                                                   "miss"};
    const ferrin::RenderRaytracingPipelineLibrarySymbol hitSymbol{
        "main", RenderRaytracingShaderType::CLOSEST_HIT, "closestHit"};
    // The order matters: ray generation and miss get their group numbers in the order of the
    // libraries, and the hit groups follow.
    const ferrin::RenderRaytracingPipelineLibrary libraries[] = {{generation.get(), &generationSymbol, 1},
                                                                 {miss.get(), &missSymbol, 1},
                                                                 {closestHit.get(), &hitSymbol, 1}};
    // The group refers to its closest-hit shader by the exported name; "main" would not tell the
    // three shaders apart.
    const ferrin::RenderRaytracingPipelineHitGroup hitGroup{"hitGroup", "closestHit"};
    ferrin::RenderRaytracingPipelineDesc desc;
    desc.libraries = libraries;
    desc.librariesCount = 3;
    desc.hitGroups = &hitGroup;
    desc.hitGroupsCount = 1;
    desc.pipelineLayout = layout.get();
    auto pipeline = device_->createRaytracingPipeline(desc, nullptr);
    const auto& vulkanPipeline = static_cast<ferrin::VulkanRaytracingPipeline&>(*pipeline);
    ASSERT_TRUE(vulkanPipeline.isValid());
    // Three shaders and one hit group make three groups, not four: the closest-hit shader counts
    // as part of its hit group.
    EXPECT_EQ(vulkanPipeline.groupCount(), 3u);
    EXPECT_EQ(pipeline->getProgram("generate").index, 0u);
    EXPECT_EQ(pipeline->getProgram("miss").index, 1u);
    // The hit group comes after the two shader groups: 0 and 1 are taken, so it gets 2.
    EXPECT_EQ(pipeline->getProgram("hitGroup").index, 2u);
    // A hit symbol is a stage, not a group; "main" is only the entry point.
    EXPECT_EQ(pipeline->getProgram("closestHit").index, ferrin::VulkanRaytracingPipeline::unknownProgram);
    EXPECT_EQ(pipeline->getProgram("main").index, ferrin::VulkanRaytracingPipeline::unknownProgram);

    // The group numbers checked above. The three lists below point into this array, so it must
    // live until the table has been built.
    const std::uint32_t programs[] = {0, 1, 2};
    ferrin::RenderShaderBindingGroups groups;
    groups.rayGen = {&programs[0], 1};
    groups.miss = {&programs[1], 1};
    groups.hitGroup = {&programs[2], 1};
    ferrin::RenderShaderBindingTableInfo table;
    device_->setShaderBindingTableInfo(table, groups, pipeline.get(), nullptr, 0);
    // The ray generation record lies at the front, so the miss part cannot start at 0.
    EXPECT_GT(table.groups.miss.offset, 0u);
    // The hit groups start where the miss part ends, with no gap between them.
    EXPECT_EQ(table.groups.hitGroup.offset, table.groups.miss.offset + table.groups.miss.size);
    EXPECT_EQ(table.tableBufferData.size() % 256, 0u);

    // A hit group that names a symbol no library has refuses the pipeline.
    const ferrin::RenderRaytracingPipelineHitGroup orphan{"orphan", "nowhere"};
    // All else in the description stays as it was when the pipeline was accepted, including the
    // count of 1, so the unknown symbol is what causes the refusal.
    desc.hitGroups = &orphan;
    testing::internal::CaptureStderr();
    // The name is looked up before the driver is asked. A pipeline built without the stage would
    // fail much later, when a ray hits something.
    auto refused = device_->createRaytracingPipeline(desc, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateRayTracingPipelinesKHR failed with error code 0xFFFFFFF3.\n");
    EXPECT_FALSE(static_cast<ferrin::VulkanRaytracingPipeline&>(*refused).isValid());

    // An acceleration structure in a buffer of its own kind.
    auto storage = device_->createBuffer(
        {65536, RenderHeapType::DEFAULT, ferrin::RenderBufferFlag::ACCELERATION_STRUCTURE});
    // The structure starts at offset 0 and takes all 65536 bytes, so it just fits its buffer.
    // Nothing is built into it: the test is about creating it in a buffer with the right usage.
    auto structure = device_->createAccelerationStructure(
        {ferrin::RenderAccelerationStructureType::TOP_LEVEL, {storage.get(), 0}, 65536});
    EXPECT_TRUE(static_cast<ferrin::VulkanAccelerationStructure&>(*structure).isValid());
}

} // namespace pipeline_test
} // namespace ferrin_test
