// The harness itself: the validation layer is on and its errors reach the test.
#include "vulkan_harness.h"

#include "ferrin/vulkan/device.h"

namespace ferrin_test {
namespace harness_test {

TEST_F(VulkanTest, AnInvalidCallIsLoggedAsAValidationError) {
    auto& device = static_cast<ferrin::VulkanDevice&>(*device_);
    VkBufferCreateInfo invalid{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    invalid.size = 0; // Vulkan has no empty buffers
    invalid.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    vkCreateBuffer(device.vk(), &invalid, nullptr, &buffer);
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device.vk(), buffer, nullptr);
    const std::vector<std::string> errors = takeValidationErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("VUID-VkBufferCreateInfo-size-00912"), std::string::npos) << errors.front();
}

} // namespace harness_test
} // namespace ferrin_test
