// The Vulkan implementation of RenderInterface: loads Vulkan, creates the instance and lists the
// physical devices.
#pragma once

#include "ferrin/render_interface.h"
#include "ferrin/vulkan/extensions.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <string>
#include <vector>

namespace ferrin {

class VulkanInterface final : public RenderInterface {
public:
    // The extensions to ask of the instance and of its devices (see instanceExtensions and
    // deviceExtensions); the sets must outlive the interface.
    VulkanInterface(const VulkanExtensionSets& instanceSets, const VulkanExtensionSets& deviceSets);
    ~VulkanInterface() override;

    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

    bool isValid() const { return instance_ != VK_NULL_HANDLE; }
    // Objects can carry debug names (VK_EXT_debug_utils is on).
    bool debugNames() const { return debugNames_; }
    VkInstance instance() const { return instance_; }
    const VulkanExtensionSets& deviceExtensionSets() const { return deviceSets_; }
    const VkApplicationInfo& applicationInfo() const { return appInfo_; }

private:
    const VulkanExtensionSets& deviceSets_;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkApplicationInfo appInfo_{};
    bool debugNames_ = false;
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> deviceNames_;
};

// The names of a list of extension records.
std::vector<std::string> extensionNames(const std::vector<VkExtensionProperties>& extensions);

// The instance's physical devices in enumeration order (empty when the call fails).
std::vector<VkPhysicalDevice> enumeratePhysicalDevices(VkInstance instance);

} // namespace ferrin
