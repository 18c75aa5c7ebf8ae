// Stand-ins for the parts of the Vulkan back end that are not built yet (swap chains). Each says so on standard error and makes nothing.
#pragma once

#include "ferrin/render_forward.h"
#include "ferrin/vulkan/vulkan_includes.h"

#include <memory>

namespace ferrin {

// Prints "[ferrin] <operation> is not built yet in the Vulkan back end.\n".
void reportStandIn(const char* operation);

template <typename Object> std::unique_ptr<Object> standIn(const char* operation) {
    reportStandIn(operation);
    return nullptr;
}

} // namespace ferrin
