// The video interface's registers as the video thread latches them at each retrace.
#pragma once

#include <cstdint>

namespace drovik {

// In the video interface's register order.
struct ViRegisters {
    std::uint32_t status = 0;
    std::uint32_t origin = 0;
    std::uint32_t width = 0;
    std::uint32_t v_intr = 0;
    std::uint32_t v_current = 0;
    std::uint32_t burst = 0;
    std::uint32_t v_sync = 0;
    std::uint32_t h_sync = 0;
    std::uint32_t leap = 0;
    std::uint32_t h_start = 0;
    std::uint32_t v_start = 0;
    std::uint32_t v_burst = 0;
    std::uint32_t x_scale = 0;
    std::uint32_t y_scale = 0;

    bool operator==(const ViRegisters&) const = default;
};
static_assert(sizeof(ViRegisters) == 14 * 4);

} // namespace drovik

namespace drovik::renderer {
// The registers of the last screen update; read by the renderer during update_screen, on the Gfx Thread.
const ViRegisters* current_vi_registers();
} // namespace drovik::renderer
