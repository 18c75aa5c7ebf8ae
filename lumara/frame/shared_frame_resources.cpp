/*
 * Gives the address set at least eight buckets before use.
 */
#include "lumara/frame/shared_frame_resources.h"

namespace Lumara {

SharedFrameResources::SharedFrameResources() : seenAddresses(8) {
    seenAddresses.max_load_factor(1.0f);
}

} // namespace Lumara
