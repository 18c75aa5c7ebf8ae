// The one way the back end includes Vulkan: through volk, whose function pointers every call uses
// (nothing links the Vulkan loader).
#pragma once

#include <volk.h>
