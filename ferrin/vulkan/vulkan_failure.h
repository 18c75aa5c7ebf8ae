// The back end's failure reports and the result it reports when a value is refused before any
// Vulkan call.
#pragma once

#include "ferrin/render_failure.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <cstdint>

namespace ferrin {

// Prints "<call> failed with error code 0x%X.\n" with the VkResult as unsigned hexadecimal.
inline void reportVulkanFailure(const char* call, VkResult result) {
    reportFailure(call, static_cast<std::uint32_t>(result));
}

// An enumeration value outside its table is caught before the call that would take it: the call is
// reported as failed with this result and never made, so the driver never sees the value.
inline constexpr VkResult refusedValueResult = VK_ERROR_UNKNOWN;

} // namespace ferrin
