#include "runtime/graphics_config.h"

#include "runtime/gfx_actions.h"

#include <atomic>
#include <mutex>

namespace drovik::renderer {

namespace {
std::mutex config_mutex;
GraphicsConfig current_config;
std::atomic<std::uint32_t> reported_framerate{0};
std::atomic<float> reported_scale{0.0f};
} // namespace

void apply_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(config_mutex);
    current_config = config;
    queue_config_update();
}

GraphicsConfig current_graphics_config() {
    std::lock_guard lock(config_mutex);
    return current_config;
}

void queue_config_update() {
    events::push_gfx_action(events::UpdateConfigAction{});
}

std::uint32_t display_framerate() {
    return reported_framerate.load(std::memory_order_acquire);
}

float resolution_scale() {
    return reported_scale.load(std::memory_order_acquire);
}

void store_reported_values(std::uint32_t framerate, float scale) {
    reported_framerate.store(framerate, std::memory_order_release);
    reported_scale.store(scale, std::memory_order_release);
}

std::uint32_t target_framerate(std::uint32_t game_rate) {
    const GraphicsConfig config = current_graphics_config();
    switch (config.refresh_rate_mode) {
    case refresh_rate_display:
        return display_framerate();
    case refresh_rate_manual_mode:
        return static_cast<std::uint32_t>(config.refresh_rate_manual);
    default:
        return game_rate;
    }
}

} // namespace drovik::renderer
