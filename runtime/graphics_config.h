// The runtime's one graphics settings record. Changes reach the renderer as configuration-update
// actions on the Gfx Thread, which compares what it applied last with a fresh copy.
#pragma once

#include <cstdint>

namespace drovik::renderer {

struct GraphicsConfig {
    virtual ~GraphicsConfig() = default;
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;
    bool operator==(const GraphicsConfig&) const = default;

    bool developer_mode = false;
    // Settings the runtime only hands on; the renderer gives them their meaning.
    std::int32_t setting_1 = 0;
    std::int32_t setting_2 = 0;
    std::int32_t setting_3 = 0;
    std::int32_t setting_4 = 0;
    std::int32_t setting_5 = 0;
    std::int32_t setting_6 = 0;
    // 0 the game's own rate, 1 the display's rate, 2 refresh_rate_manual.
    std::int32_t refresh_rate_mode = 0;
    std::int32_t setting_8 = 0;
    std::int32_t refresh_rate_manual = 0;
    std::int32_t setting_10 = 0;
};

inline constexpr std::int32_t refresh_rate_original = 0;
inline constexpr std::int32_t refresh_rate_display = 1;
inline constexpr std::int32_t refresh_rate_manual_mode = 2;

// Replaces the current configuration and queues an update, even when nothing changed: the renderer
// decides whether it did.
void apply_graphics_config(const GraphicsConfig& config);
// A copy of the current configuration, taken under its mutex.
GraphicsConfig current_graphics_config();
// Asks the Gfx Thread to compare and apply the current configuration.
void queue_config_update();

// What the Gfx Thread last read from the renderer after a screen update (0 before the first).
std::uint32_t display_framerate();
float resolution_scale();
void store_reported_values(std::uint32_t framerate, float scale);

// The rate frames should be produced at: the game's own, the display's, or the manual one.
std::uint32_t target_framerate(std::uint32_t game_rate);

} // namespace drovik::renderer
