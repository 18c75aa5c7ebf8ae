// The instance and device extensions the back end asks for, and how a list of available names is
// matched against them.
#pragma once

#include "ferrin/vulkan/factory.h"

#include <string>
#include <vector>

namespace ferrin {

struct VulkanExtensionSets {
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

const VulkanExtensionSets& instanceExtensions(VulkanWindowing windowing);
const VulkanExtensionSets& deviceExtensions(VulkanWindowing windowing);

// The required names that are not available, in the order of the required set, and the optional
// names that are, in the order of the optional set.
struct VulkanExtensionMatch {
    std::vector<const char*> missing;
    std::vector<const char*> found;
};

VulkanExtensionMatch matchExtensions(const VulkanExtensionSets& sets,
                                     const std::vector<std::string>& available);

// The names to enable: the required ones, then the optional ones found.
std::vector<const char*> enabledExtensions(const VulkanExtensionSets& sets,
                                           const VulkanExtensionMatch& match);

// Prints "Missing required extension: %s.\n" for each missing name, then the closing line.
void reportMissingExtensions(const VulkanExtensionMatch& match, const char* closingLine);

// Whether the name is in the list (byte for byte).
bool containsExtension(const std::vector<const char*>& names, const char* name);

} // namespace ferrin
