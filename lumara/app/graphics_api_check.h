// Whether the renderer can build a device for a resolved graphics API at all, and what it says when not.
#pragma once

#include "lumara/app/user_configuration.h"

#include <string_view>

namespace Lumara {

// Empty when the API is Direct3D 12 or Vulkan; else the line that setup writes before returning 2.
std::string_view unsupportedGraphicsAPIMessage(UserConfiguration::GraphicsAPI resolved);

} // namespace Lumara
