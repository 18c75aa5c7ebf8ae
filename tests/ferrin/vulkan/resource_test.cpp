// Buffers, textures, views and samplers on lavapipe: data through upload, device and readback
// memory; views of every kind over one texture; and what is refused before it reaches the driver.
#include "one_shot_commands.h"
#include "vulkan_harness.h"

#include "ferrin/vulkan/buffer.h"
#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/sampler.h"
#include "ferrin/vulkan/texture.h"
#include "ferrin/vulkan/texture_view.h"

#include <cstring>
#include <random>
#include <thread>

namespace ferrin_test {
namespace resource_test {

namespace RenderBufferFlag = ferrin::RenderBufferFlag;
using ferrin::RenderFormat;
using ferrin::RenderHeapType;
using ferrin::RenderTextureViewDimension;

// The code is -13 as an unsigned number, VK_ERROR_UNKNOWN. Captured output is compared with the
// whole string, so a refusal that prints a second message fails too.
constexpr const char* refusedView = "vkCreateImageView failed with error code 0xFFFFFFF3.\n";

TEST_F(VulkanTest, OneMebibyteGoesThroughUploadDeviceAndReadbackMemoryUnchanged) {
    constexpr std::uint64_t size = 1 << 20;
    // Upload and readback buffers ask for no usage, yet serve as source and destination of copies
    // below: the test relies on createBuffer allowing transfers without a flag.
    auto upload = device_->createBuffer({size, RenderHeapType::UPLOAD, RenderBufferFlag::NONE});
    auto local = device_->createBuffer({size, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readback = device_->createBuffer({size, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(static_cast<ferrin::VulkanBuffer&>(*readback).isValid());

    std::vector<std::uint8_t> pattern(size);
    // The fixed seed gives the same bytes on each run, so a mismatch can be reproduced. The cast
    // keeps the low 8 bits of each 32-bit number.
    std::mt19937 random(26);
    for (std::uint8_t& byte : pattern) byte = static_cast<std::uint8_t>(random());
    void* written = upload->map(0, nullptr);
    ASSERT_NE(written, nullptr);
    std::memcpy(written, pattern.data(), size);
    upload->unmap(0, nullptr);

    OneShotCommands commands(*device_);
    // Both copies go into one command buffer, and the second reads what the first writes. Without
    // the barrier between them, Vulkan does not promise that the data has reached `local` before
    // it is read again. The comparison afterwards also relies on run() returning only once the GPU
    // has finished.
    commands.run([&](VkCommandBuffer commandBuffer) {
        const VkBufferCopy region{0, 0, size};
        vkCmdCopyBuffer(commandBuffer, static_cast<ferrin::VulkanBuffer&>(*upload).vk(),
                        static_cast<ferrin::VulkanBuffer&>(*local).vk(), 1, &region);
        memoryBarrier(commandBuffer);
        vkCmdCopyBuffer(commandBuffer, static_cast<ferrin::VulkanBuffer&>(*local).vk(),
                        static_cast<ferrin::VulkanBuffer&>(*readback).vk(), 1, &region);
    });
    const void* read = readback->map(0, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::memcmp(read, pattern.data(), size), 0);
    readback->unmap(0, nullptr);
}

// Small upload buffers share memory blocks; one thread binding a buffer while another maps or unmaps
// the same block is a threading error the validation layer reports.
TEST_F(VulkanTest, BuffersMadeAndMappedOnSeveralThreadsAtOnceShareBlocksSafely) {
    constexpr int threads = 4;
    constexpr int rounds = 150;
    std::vector<std::thread> workers;
    // One counter per thread: each worker writes only its own element, and the main thread reads
    // them after the joins, so no lock is needed.
    std::vector<int> intact(threads, 0);
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the workers run.
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                auto buffer = device_->createBuffer({256, RenderHeapType::UPLOAD, RenderBufferFlag::NONE});
                auto* bytes = static_cast<std::uint8_t*>(buffer->map(0, nullptr));
                // A failed mapping skips the increment, so the thread's count ends below `rounds`
                // and the check after the joins reports it.
                if (!bytes) continue;
                // The largest value is 3 + 149 = 152, so nothing wraps, and in the same round each
                // thread writes a different byte. A buffer that overlapped another thread's could
                // therefore show a foreign value in its last byte.
                std::memset(bytes, t + round, 256);
                intact[t] += bytes[255] == static_cast<std::uint8_t>(t + round);
                // The buffer is destroyed at the end of each round, so threads create, map and
                // free at the same time throughout, 600 buffers in all.
                buffer->unmap(0, nullptr);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(intact[t], rounds) << "thread " << t;
}

TEST_F(VulkanTest, FormattedViewsCoverTheirBufferAndNeedTexelUsage) {
    auto texels = device_->createBuffer(
        {4096, RenderHeapType::DEFAULT, RenderBufferFlag::FORMATTED | RenderBufferFlag::STORAGE});
    auto view = texels->createBufferFormattedView(RenderFormat::R32_UINT);
    EXPECT_TRUE(static_cast<ferrin::VulkanBufferFormattedView&>(*view).isValid());

    // The capture also spans the creation of the vertex buffer, which must print nothing. Each of
    // the two failures has one cause: the first buffer lacks the FORMATTED flag, the second has it
    // but is given no usable format.
    testing::internal::CaptureStderr();
    auto vertices = device_->createBuffer({4096, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX});
    auto notTexels = vertices->createBufferFormattedView(RenderFormat::R32_UINT);
    auto unknown = texels->createBufferFormattedView(RenderFormat::UNKNOWN);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vkCreateBufferView failed with error code 0xFFFFFFF3.\n"
              "vkCreateBufferView failed with error code 0xFFFFFFF3.\n");
    // A refused view is still returned as an object, so callers have to ask isValid() rather than
    // test the pointer.
    EXPECT_FALSE(static_cast<ferrin::VulkanBufferFormattedView&>(*notTexels).isValid());
    EXPECT_FALSE(static_cast<ferrin::VulkanBufferFormattedView&>(*unknown).isValid());
}

// A 64x64 typeless texture of 4 levels and 12 layers that may be seen as a cube.
ferrin::RenderTextureDesc cubeArrayTexture() {
    ferrin::RenderTextureDesc desc =
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, 64, 64, RenderFormat::R8G8B8A8_TYPELESS,
                    ferrin::RenderTextureFlag::CUBE);
    // The levels measure 64, 32, 16 and 8 texels a side, and the 12 layers make two cubes of six
    // faces. Tests below depend on both counts for their last valid and first invalid index.
    desc.mipLevels = 4;
    desc.arraySize = 12;
    return desc;
}

// The default arraySize asks for all layers from arrayIndex on: index 1 in a texture of two layers
// leaves one. Mip fields and component mapping keep the defaults of the struct, and callers change
// them afterwards.
ferrin::RenderTextureViewDesc viewDesc(RenderFormat format, RenderTextureViewDimension dimension,
                                       std::uint32_t arrayIndex = 0, std::uint32_t arraySize = UINT32_MAX) {
    ferrin::RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = dimension;
    desc.arrayIndex = arrayIndex;
    desc.arraySize = arraySize;
    return desc;
}

TEST_F(VulkanTest, OneTextureTakesViewsOfEveryKind) {
    auto texture = device_->createTexture(cubeArrayTexture());
    auto& vulkanTexture = static_cast<ferrin::VulkanTexture&>(*texture);
    ASSERT_TRUE(vulkanTexture.isValid());
    EXPECT_TRUE(vulkanTexture.mutableFormat());
    EXPECT_EQ(vulkanTexture.subresourceRange().levelCount, 4u);
    EXPECT_EQ(vulkanTexture.subresourceRange().layerCount, 12u);

    ferrin::RenderTextureViewDesc swizzled =
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D, 3, 1);
    swizzled.componentMapping = {ferrin::RenderSwizzle::A, ferrin::RenderSwizzle::ONE,
                                 ferrin::RenderSwizzle::ZERO, ferrin::RenderSwizzle::R};
    ferrin::RenderTextureViewDesc lowLevels =
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D);
    // Starts at the third level, 16x16, so that a view need not begin at the top of the mip chain.
    lowLevels.mipSlice = 2;
    // The index and count pairs select layers: 5, 1 is a single layer, and 6, 6 is the second
    // cube. The cube view without a range spans all 12 layers, which Vulkan treats as an array of
    // two cubes.
    const ferrin::RenderTextureViewDesc views[] = {
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D, 5, 1),
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D),
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_CUBE, 6, 6),
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_CUBE),
        // Other formats of the same size: the texture is typeless, so its image is mutable.
        viewDesc(RenderFormat::R8G8B8A8_UINT, RenderTextureViewDimension::TEXTURE_2D),
        viewDesc(RenderFormat::B8G8R8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D, 0, 1),
        viewDesc(RenderFormat::R32_FLOAT, RenderTextureViewDimension::TEXTURE_2D),
        swizzled,
        lowLevels,
    };
    for (const ferrin::RenderTextureViewDesc& desc : views) {
        auto view = texture->createTextureView(desc);
        EXPECT_TRUE(static_cast<ferrin::VulkanTextureView&>(*view).isValid())
            << static_cast<int>(desc.format);
    }

    ferrin::RenderTextureDesc lineDesc =
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_1D, 64, 1, RenderFormat::R16_FLOAT);
    lineDesc.arraySize = 2;
    auto line = device_->createTexture(lineDesc);
    ferrin::RenderTextureDesc volumeDesc =
        textureDesc(ferrin::RenderTextureDimension::TEXTURE_3D, 64, 64, RenderFormat::R8_UNORM);
    volumeDesc.depth = 4;
    auto volume = device_->createTexture(volumeDesc);
    // The pairs hold raw pointers, so `line` and `volume` must outlive the loop. The first view
    // takes only the second of the line's two layers, the next one takes both.
    for (auto [owner, desc] :
         {std::pair{line.get(), viewDesc(RenderFormat::R16_FLOAT, RenderTextureViewDimension::TEXTURE_1D, 1)},
          std::pair{line.get(), viewDesc(RenderFormat::R16_FLOAT, RenderTextureViewDimension::TEXTURE_1D)},
          std::pair{volume.get(),
                    viewDesc(RenderFormat::R8_UNORM, RenderTextureViewDimension::TEXTURE_3D)}}) {
        auto view = owner->createTextureView(desc);
        EXPECT_TRUE(static_cast<ferrin::VulkanTextureView&>(*view).isValid());
    }

    // A texture through a pool, and one that only borrows another's image.
    auto pool = device_->createPool({});
    auto pooled = pool->createTexture(cubeArrayTexture());
    EXPECT_TRUE(static_cast<ferrin::VulkanTexture&>(*pooled).isValid());
    {
        // The borrowed texture ends with this scope while `texture` still uses the image. If it
        // counted as owner, the image would be destroyed here and then again with `texture`.
        ferrin::VulkanTexture borrowed(static_cast<ferrin::VulkanDevice&>(*device_), vulkanTexture.desc(),
                                       vulkanTexture.vk());
        EXPECT_TRUE(borrowed.isValid());
        EXPECT_FALSE(borrowed.ownsImage());
    }
    pooled.reset();
}

TEST_F(VulkanTest, ViewsATextureCannotTakeAreRefusedBeforeTheDriver) {
    ferrin::RenderTextureDesc desc = cubeArrayTexture();
    // Replacing the typeless format is what makes the image immutable in format; everything else
    // stays as in the texture that took all the views.
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    auto typed = device_->createTexture(desc);
    EXPECT_FALSE(static_cast<ferrin::VulkanTexture&>(*typed).mutableFormat());
    ferrin::RenderTextureDesc depthDesc = cubeArrayTexture();
    depthDesc.format = RenderFormat::D32_FLOAT_S8_UINT;
    // Assigning the flags drops CUBE as well, and the texture shrinks to one layer, but it keeps
    // its 4 levels.
    depthDesc.flags = ferrin::RenderTextureFlag::DEPTH_TARGET;
    depthDesc.arraySize = 1;
    auto depth = device_->createTexture(depthDesc);
    // The format has a depth and a stencil part, but the range is expected to name depth alone.
    EXPECT_EQ(static_cast<ferrin::VulkanTexture&>(*depth).subresourceRange().aspectMask,
              VK_IMAGE_ASPECT_DEPTH_BIT);

    ferrin::RenderTextureViewDesc pastLevels =
        viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D);
    // Levels run from 0 to 3, so 4 is the first one past the end, just as array index 12 below is
    // the first past layers 0 to 11.
    pastLevels.mipSlice = 4;
    // Each entry breaks a single rule, so a view that is accepted points to the check that did not
    // work. The last one asks for a colour format over a depth texture.
    const std::pair<ferrin::RenderTexture*, ferrin::RenderTextureViewDesc> refused[] = {
        // Another format over an image that is not mutable.
        {typed.get(), viewDesc(RenderFormat::R8G8B8A8_UINT, RenderTextureViewDimension::TEXTURE_2D)},
        {typed.get(), viewDesc(RenderFormat::UNKNOWN, RenderTextureViewDimension::TEXTURE_2D)},
        {typed.get(), viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::UNKNOWN)},
        {typed.get(), viewDesc(RenderFormat::R8G8B8A8_UNORM, RenderTextureViewDimension::TEXTURE_2D, 12)},
        {typed.get(), pastLevels},
        {depth.get(), viewDesc(RenderFormat::R32_FLOAT, RenderTextureViewDimension::TEXTURE_2D)},
    };
    for (const auto& [texture, view] : refused) {
        testing::internal::CaptureStderr();
        auto made = texture->createTextureView(view);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), refusedView);
        EXPECT_FALSE(static_cast<ferrin::VulkanTextureView&>(*made).isValid());
    }
    // The same depth texture accepts a view in its own format, which shows that the refusal above
    // was due to R32_FLOAT and not to the texture.
    auto depthView = depth->createTextureView(
        viewDesc(RenderFormat::D32_FLOAT_S8_UINT, RenderTextureViewDimension::TEXTURE_2D));
    EXPECT_TRUE(static_cast<ferrin::VulkanTextureView&>(*depthView).isValid());

    // A texture whose dimension is outside the table has no image and no default view.
    desc.dimension = ferrin::RenderTextureDimension::UNKNOWN;
    testing::internal::CaptureStderr();
    auto unknown = device_->createTexture(desc);
    // Exactly one message is expected: after the image has failed, creating the default view must
    // not be tried and reported as a second error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vmaCreateImage failed with error code 0xFFFFFFF3.\n");
    EXPECT_FALSE(static_cast<ferrin::VulkanTexture&>(*unknown).isValid());
    // The null handle is converted to VkImageView so that both sides of the comparison have the
    // same type.
    EXPECT_EQ(static_cast<ferrin::VulkanTexture&>(*unknown).defaultView(), VkImageView(VK_NULL_HANDLE));
}

TEST_F(VulkanTest, SamplersTakeEveryModeAndRefuseValuesOutsideTheTables) {
    ferrin::RenderSamplerDesc desc;
    for (auto mode : {ferrin::RenderTextureAddressMode::WRAP, ferrin::RenderTextureAddressMode::MIRROR,
                      ferrin::RenderTextureAddressMode::CLAMP, ferrin::RenderTextureAddressMode::BORDER,
                      ferrin::RenderTextureAddressMode::MIRROR_ONCE}) {
        // All three axes get the same mode, so an unsupported entry fails whichever axis is looked
        // at; the streamed number tells which mode it was.
        desc.addressU = desc.addressV = desc.addressW = mode;
        auto sampler = device_->createSampler(desc);
        EXPECT_TRUE(static_cast<ferrin::VulkanSampler&>(*sampler).isValid()) << static_cast<int>(mode);
    }
    // `desc` still holds the last mode of the loop, MIRROR_ONCE. Vulkan uses the border colour
    // only when clamping to the border, so here it is only checked that OPAQUE_WHITE is accepted
    // together with comparison and anisotropy.
    desc.comparisonEnabled = true;
    desc.comparisonFunc = ferrin::RenderComparisonFunction::GREATER_EQUAL;
    desc.anisotropyEnabled = true;
    desc.maxAnisotropy = 4;
    desc.borderColor = ferrin::RenderBorderColor::OPAQUE_WHITE;
    auto comparing = device_->createSampler(desc);
    EXPECT_TRUE(static_cast<ferrin::VulkanSampler&>(*comparing).isValid());

    // Each description departs from the defaults in one field, so each refusal can be put down to
    // that field: the filter in one, the border colour in the other.
    ferrin::RenderSamplerDesc unknownFilter;
    unknownFilter.minFilter = ferrin::RenderFilter::UNKNOWN;
    ferrin::RenderSamplerDesc unknownBorder;
    unknownBorder.borderColor = ferrin::RenderBorderColor::UNKNOWN;
    for (const ferrin::RenderSamplerDesc& refused : {unknownFilter, unknownBorder}) {
        testing::internal::CaptureStderr();
        auto sampler = device_->createSampler(refused);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vkCreateSampler failed with error code 0xFFFFFFF3.\n");
        EXPECT_FALSE(static_cast<ferrin::VulkanSampler&>(*sampler).isValid());
    }
}

} // namespace resource_test
} // namespace ferrin_test
