// The renderer's setup results and graphics APIs in the runtime's numbering, and the --api option.
#pragma once

#include "lumara/app/user_configuration.h"

#include <cstdint>
#include <string_view>

namespace zanth::gfx {

// The renderer's setup result as the runtime numbers it: results above 3 all mean "no device".
std::uint32_t map_setup_result(std::int32_t result);
// The renderer's API (D3D12 0, Vulkan 1, Metal 2) in the runtime's numbering (1, 2, 3); else 0.
std::uint32_t map_graphics_api(std::int32_t api);
// "D3D12", "Vulkan", "Metal", "Automatic" for the renderer's 0..3, "?" otherwise.
const char* api_name(std::int32_t api);
// The --api text: "d3d12", "vulkan", "metal"; anything else is Automatic.
Lumara::UserConfiguration::GraphicsAPI graphics_api_of_option(std::string_view text);

} // namespace zanth::gfx
