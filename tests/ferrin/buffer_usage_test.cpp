// The Vulkan usage of a buffer from its flags, heap type and the device's address support, and
// the failure line of the render interface.
#include "ferrin/render_failure.h"
#include "ferrin/vulkan/buffer.h"

#include <gtest/gtest.h>

namespace buffer_usage_test {

// Turns a flag set, a heap type and the device-address switch into a buffer description and
// returns the usage bits computed for it, so that the table of cases below can stay one entry per
// rule. The first test walks that table, and the second captures standard error to compare the
// text of a reported failure. Neither needs a Vulkan device.
VkBufferUsageFlags usage(std::uint32_t flags, ferrin::RenderHeapType heap, bool deviceAddress) {
    ferrin::RenderBufferDesc desc;
    desc.flags = flags;
    desc.heapType = heap;
    return ferrin::bufferUsage(desc, deviceAddress);
}

TEST(BufferUsage, FlagsHeapsAndDeviceAddresses) {
    using Flag = ferrin::RenderBufferFlag::Bits;
    using Heap = ferrin::RenderHeapType;
    // One combination of inputs with the exact bits expected, so an extra bit fails as much as a
    // missing one; the text in what is printed on a mismatch.
    struct Case {
        const char* what;
        std::uint32_t flags;
        Heap heap;
        bool deviceAddress;
        VkBufferUsageFlags expected;
    };
    // The cases about flags use the UNKNOWN heap, which adds no transfer bits, except the one that
    // combines VERTEX with the DEFAULT heap. The last three use NONE, so what they show comes from
    // the heap type alone.
    const Case cases[] = {
        {"constant without device addresses", Flag::CONSTANT, Heap::UNKNOWN, false,
         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
        {"constant with device addresses", Flag::CONSTANT, Heap::UNKNOWN, true,
         VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT},
        {"vertex has no address", Flag::VERTEX, Heap::UNKNOWN, true, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {"formatted alone", Flag::FORMATTED, Heap::UNKNOWN, false, VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT},
        {"formatted storage", Flag::FORMATTED | Flag::STORAGE, Heap::UNKNOWN, false,
         VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT |
             VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {"scratch is storage with an address", Flag::ACCELERATION_STRUCTURE_SCRATCH, Heap::UNKNOWN, true,
         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT},
        {"unordered access adds nothing", Flag::UNORDERED_ACCESS | Flag::INDEX, Heap::UNKNOWN, false,
         VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
        {"default heap copies both ways", Flag::VERTEX, Heap::DEFAULT, false,
         VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
             VK_BUFFER_USAGE_TRANSFER_DST_BIT},
        {"upload heap is a copy source", Flag::NONE, Heap::UPLOAD, false, VK_BUFFER_USAGE_TRANSFER_SRC_BIT},
        {"readback heap is a copy destination", Flag::NONE, Heap::READBACK, false,
         VK_BUFFER_USAGE_TRANSFER_DST_BIT},
        {"GPU upload heap copies both ways", Flag::NONE, Heap::GPU_UPLOAD, false,
         VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT},
    };
    for (const Case& c : cases) EXPECT_EQ(usage(c.flags, c.heap, c.deviceAddress), c.expected) << c.what;
}

TEST(RenderFailure, OneLineWithTheCallAndTheCodeInHexadecimal) {
    // The capture has to start before the call, or the line would go to the real standard error
    // and the comparison would see an empty string.
    testing::internal::CaptureStderr();
    // The Vulkan error code is the signed value -2; the cast to 32 unsigned bits turns it into
    // 0xFFFFFFFE, the form expected in the message.
    ferrin::reportFailure("vkCreateDevice", static_cast<std::uint32_t>(VK_ERROR_OUT_OF_DEVICE_MEMORY));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vkCreateDevice failed with error code 0xFFFFFFFE.\n");
}

} // namespace buffer_usage_test
