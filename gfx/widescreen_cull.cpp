#include "gfx/widescreen_cull.h"

#include "host/launch_options.h"

namespace zanth {

std::atomic<float>& cull_extra() {
    // First used after the command line was read.
    static std::atomic<float> factor{launch_options().cull_extra};
    return factor;
}

} // namespace zanth
