/*
 * Keeps one process-wide instance and hands out references to it.
 */
#include "host/launch_options.h"

namespace zanth {

namespace {
LaunchOptions g_options;
}

const LaunchOptions& launch_options() {
    return g_options;
}

LaunchOptions& mutable_launch_options() {
    return g_options;
}

} // namespace zanth
