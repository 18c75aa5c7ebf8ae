#include "ferrin/vulkan/stand_ins.h"

#include <cstdio>

namespace ferrin {

void reportStandIn(const char* operation) {
    std::fprintf(stderr, "[ferrin] %s is not built yet in the Vulkan back end.\n", operation);
    std::fflush(stderr);
}

VkCommandBuffer commandBufferOf(const RenderCommandList*) {
    reportStandIn("executeCommandLists with command lists");
    return VK_NULL_HANDLE;
}

} // namespace ferrin
