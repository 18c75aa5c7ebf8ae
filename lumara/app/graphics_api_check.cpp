/*
 * Judges an API after its resolution: Automatic has no case of its own, so passing it unresolved
 * gives the same unknown message as a number outside the enumeration.
 */
#include "lumara/app/graphics_api_check.h"

namespace Lumara {

std::string_view unsupportedGraphicsAPIMessage(UserConfiguration::GraphicsAPI resolved) {
    using API = UserConfiguration::GraphicsAPI;
    if (resolved == API::D3D12 || resolved == API::Vulkan) return {};
    if (resolved == API::Metal) return "Metal is not supported on this platform. Please select a different Graphics API.\n";
    return "Unknown Graphics API specified in configuration.\n";
}

} // namespace Lumara
