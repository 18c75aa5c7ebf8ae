/*
 * Brings Vulkan up in a fixed order: loader, extension check, instance, instance functions, then
 * the names of the devices present. A constructor cannot return an error, so each step that fails
 * is reported and ends construction early with instance_ null. CreateVulkanInterface and
 * createDevice then ask the new object whether it is valid and hand back null if not, so callers
 * need only test the pointer.
 */
#include "ferrin/vulkan/interface.h"

#include "ferrin/vulkan/device.h"
#include "ferrin/vulkan/extensions.h"
#include "ferrin/vulkan/loader.h"
#include "ferrin/vulkan/vulkan_failure.h"

#include <cstdio>

namespace ferrin {

namespace {

// Packed with the major number from bit 22 up, so 1.0.0 is 4194304; used for both the application
// and the engine version.
constexpr std::uint32_t ferrinVersion = VK_MAKE_VERSION(1, 0, 0);

} // namespace

std::vector<std::string> extensionNames(const std::vector<VkExtensionProperties>& extensions) {
    std::vector<std::string> names;
    names.reserve(extensions.size());
    for (const VkExtensionProperties& extension : extensions) names.emplace_back(extension.extensionName);
    return names;
}

std::vector<VkPhysicalDevice> enumeratePhysicalDevices(VkInstance instance) {
    std::uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS) return {};
    std::vector<VkPhysicalDevice> devices(count);
    // VK_INCOMPLETE is positive and errors are negative, so a list cut short because a device
    // appeared between the two calls is still used.
    if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) < VK_SUCCESS) return {};
    // The second call writes back how many handles it filled in. If 3 were announced and 2
    // written, this drops the null handle at the end.
    devices.resize(count);
    return devices;
}

VulkanInterface::VulkanInterface(const VulkanExtensionSets& instanceSets,
                                 const VulkanExtensionSets& deviceSets)
    : deviceSets_(deviceSets) {
    appInfo_.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    appInfo_.pApplicationName = "ferrin";
    appInfo_.applicationVersion = ferrinVersion;
    appInfo_.pEngineName = "ferrin";
    appInfo_.engineVersion = ferrinVersion;
    appInfo_.apiVersion = VK_API_VERSION_1_2;

    // Has to come first: the Vulkan functions called below are pointers that the loader fills in.
    VkResult result = loadVulkanLoader();
    if (result != VK_SUCCESS) {
        reportVulkanFailure("volkInitialize", result);
        return;
    }

    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    available.resize(count);
    const VulkanExtensionMatch match = matchExtensions(instanceSets, extensionNames(available));
    if (!match.missing.empty()) {
        reportMissingExtensions(match, "Unable to create instance. Required extensions are missing.\n");
        return;
    }

    const std::vector<const char*> enabled = enabledExtensions(instanceSets, match);
    VkInstanceCreateInfo createInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    createInfo.pApplicationInfo = &appInfo_;
    createInfo.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    createInfo.ppEnabledExtensionNames = enabled.data();
    result = vkCreateInstance(&createInfo, nullptr, &instance_);
    if (result != VK_SUCCESS) {
        // The handle is reset because the destructor destroys whatever is not null.
        instance_ = VK_NULL_HANDLE;
        reportVulkanFailure("vkCreateInstance", result);
        return;
    }

    // Loads the instance-level functions, so it must precede the debug-name check and the device
    // enumeration below.
    volkLoadInstance(instance_);
    // Both conditions are needed: the extension must have been matched, and its function must
    // actually have been loaded.
    debugNames_ =
        containsExtension(match.found, "VK_EXT_debug_utils") && vkSetDebugUtilsObjectNameEXT != nullptr;
    capabilities_.shaderFormat = RenderShaderFormat::SPIRV;
    for (VkPhysicalDevice physicalDevice : enumeratePhysicalDevices(instance_)) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physicalDevice, &properties);
        // VK_PHYSICAL_DEVICE_TYPE_CPU is 4, the highest of the core device types, so this skips
        // only devices reporting a type beyond those.
        if (properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU)
            deviceNames_.emplace_back(properties.deviceName);
    }
}

VulkanInterface::~VulkanInterface() {
    // The instance is null when construction stopped early. Vulkan requires devices created from
    // an instance to be destroyed before it, so they must not outlive this object.
    if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
}

std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string& preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(*this, preferredDeviceName);
    // Returning null here also destroys the device object that failed to set itself up.
    if (!device->isValid()) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> CreateVulkanInterface(VulkanWindowing windowing) {
    auto interface =
        std::make_unique<VulkanInterface>(instanceExtensions(windowing), deviceExtensions(windowing));
    if (!interface->isValid()) return nullptr;
    return interface;
}

} // namespace ferrin
