// Platform helpers: the one place where the host talks to the operating system.
#pragma once

namespace zanth::platform {

// Number of hardware threads, at least 1.
unsigned hardware_threads();

} // namespace zanth::platform
