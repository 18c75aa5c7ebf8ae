/*
 * Prints one line naming the operation, flushed so it shows at once.
 */
#include "ferrin/vulkan/stand_ins.h"

#include <cstdio>

namespace ferrin {

void reportStandIn(const char* operation) {
    std::fprintf(stderr, "[ferrin] %s is not built yet in the Vulkan back end.\n", operation);
    std::fflush(stderr);
}

} // namespace ferrin
