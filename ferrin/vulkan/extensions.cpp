/*
 * Holds the fixed sets of Vulkan extension names and compares them with what an instance or device
 * offers. A caller picks a set by windowing mode, passes it with the available names to
 * matchExtensions, and then either reports the missing names or builds the list to enable. The
 * lists carry pointers to string literals rather than copies, so the pointers stay valid for the
 * whole run.
 */
#include "ferrin/vulkan/extensions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ferrin {

namespace {

constexpr const char* presentationOnlyExtensions[] = {"VK_KHR_present_id", "VK_KHR_present_wait",
                                                      "VK_GOOGLE_display_timing"};

// This must stay above xlibDevice and headlessDevice: objects in one source file are initialised
// from top to bottom, and both of those copy from this list.
const std::vector<const char*> optionalDeviceExtensions = {
    "VK_EXT_descriptor_indexing",
    "VK_EXT_scalar_block_layout",
    "VK_EXT_robustness2",
    "VK_KHR_buffer_device_address",
    "VK_KHR_sampler_mirror_clamp_to_edge",
    "VK_KHR_acceleration_structure",
    "VK_KHR_ray_tracing_pipeline",
    "VK_KHR_pipeline_library",
    "VK_KHR_deferred_host_operations",
    "VK_EXT_sample_locations",
    "VK_EXT_load_store_op_none",
    "VK_EXT_extended_dynamic_state",
    "VK_EXT_extended_dynamic_state3",
    "VK_KHR_present_id",
    "VK_KHR_present_wait",
    "VK_GOOGLE_display_timing",
    "VK_KHR_portability_subset",
};

std::vector<const char*> withoutPresentation(const std::vector<const char*>& names) {
    std::vector<const char*> kept;
    for (const char* name : names) {
        // strcmp compares the text; comparing pointers would not do, since equal literals may have
        // different addresses.
        const bool presentationOnly =
            std::any_of(std::begin(presentationOnlyExtensions), std::end(presentationOnlyExtensions),
                        [name](const char* other) { return std::strcmp(name, other) == 0; });
        if (!presentationOnly) kept.push_back(name);
    }
    return kept;
}

// Built before main and never changed.
// Debug names reach the validation layer's messages through VK_EXT_debug_utils.
const VulkanExtensionSets xlibInstance = {{"VK_KHR_surface", "VK_KHR_xlib_surface"}, {"VK_EXT_debug_utils"}};
const VulkanExtensionSets headlessInstance = {{}, {"VK_EXT_debug_utils"}};
const VulkanExtensionSets xlibDevice = {{"VK_KHR_swapchain"}, optionalDeviceExtensions};
const VulkanExtensionSets headlessDevice = {{}, withoutPresentation(optionalDeviceExtensions)};

} // namespace

const VulkanExtensionSets& instanceExtensions(VulkanWindowing windowing) {
    // Anything other than Xlib gets the headless set.
    return windowing == VulkanWindowing::Xlib ? xlibInstance : headlessInstance;
}

const VulkanExtensionSets& deviceExtensions(VulkanWindowing windowing) {
    return windowing == VulkanWindowing::Xlib ? xlibDevice : headlessDevice;
}

bool containsExtension(const std::vector<const char*>& names, const char* name) {
    return std::any_of(names.begin(), names.end(),
                       [name](const char* other) { return std::strcmp(name, other) == 0; });
}

// With the Xlib device set and only VK_KHR_swapchain and VK_KHR_present_id available, missing is
// empty and found holds VK_KHR_present_id. The headless set finds nothing in the same list.
VulkanExtensionMatch matchExtensions(const VulkanExtensionSets& sets,
                                     const std::vector<std::string>& available) {
    auto isAvailable = [&available](const char* name) {
        return std::find(available.begin(), available.end(), name) != available.end();
    };
    VulkanExtensionMatch match;
    for (const char* name : sets.required) {
        if (!isAvailable(name)) match.missing.push_back(name);
    }
    for (const char* name : sets.optional) {
        if (isAvailable(name)) match.found.push_back(name);
    }
    return match;
}

void reportMissingExtensions(const VulkanExtensionMatch& match, const char* closingLine) {
    for (const char* name : match.missing) std::fprintf(stderr, "Missing required extension: %s.\n", name);
    // fputs adds no line break, so the closing line must bring its own.
    std::fputs(closingLine, stderr);
    std::fflush(stderr);
}

std::vector<const char*> enabledExtensions(const VulkanExtensionSets& sets,
                                           const VulkanExtensionMatch& match) {
    // The required names are copied without consulting match.missing, so the caller has to check
    // that list first; otherwise unavailable names end up in the result.
    std::vector<const char*> names = sets.required;
    names.insert(names.end(), match.found.begin(), match.found.end());
    return names;
}

} // namespace ferrin
