/*
 * Small lookups between the renderer's numbers, the runtime's numbers and option text, in which a
 * value outside the known range gets a fallback instead of indexing past a table.
 */
#include "gfx/lumara_api.h"

namespace zanth::gfx {

std::uint32_t map_setup_result(std::int32_t result) {
    // Negative results also become 4: -1 and 7 both do, while 3 stays 3.
    return result >= 0 && result < 4 ? static_cast<std::uint32_t>(result) : 4;
}

std::uint32_t map_graphics_api(std::int32_t api) {
    return api >= 0 && api < 3 ? static_cast<std::uint32_t>(api) + 1 : 0;
}

const char* api_name(std::int32_t api) {
    static const char* const names[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
    return api >= 0 && api < 4 ? names[api] : "?";
}

Lumara::UserConfiguration::GraphicsAPI graphics_api_of_option(std::string_view text) {
    using API = Lumara::UserConfiguration::GraphicsAPI;
    if (text == "d3d12") return API::D3D12;
    if (text == "vulkan") return API::Vulkan;
    if (text == "metal") return API::Metal;
    return API::Automatic;
}

} // namespace zanth::gfx
