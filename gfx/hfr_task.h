// The interpolation hooks around each graphics task: set-up before the renderer interprets the task
// (the per-command hook, the HUD and transform scans, the frame-rate declaration), the per-command hook
// itself (HUD rectangles, transform ids, projection tags and split, the camera), and the bookkeeping
// after (camera cuts, the camera entries the next task compares with). Graphics thread, apart from
// what the console reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Lumara {
class State;
} // namespace Lumara

namespace zanth::hfr {

// The camera one projection load implies.
struct CameraEntry {
    std::array<float, 3> position{};
    std::array<float, 3> direction{0.0f, 0.0f, 1.0f}; // unit length
    std::uint8_t valid = 0;
};

// The camera of a combined view-projection matrix (row by row); false when it has none.
bool camera_from_projection(const std::array<float, 16>& m, CameraEntry& camera);

inline constexpr std::size_t camera_entries = 4;
// The entries of the last task that loaded a projection, in its load order; read by the console while
// the graphics thread writes them (each float is its own atomic).
CameraEntry published_camera(std::size_t index);

// Camera tracking, kept for the process.
struct CameraTracking {
    std::atomic<float> average_step{0.0f};
    std::atomic<float> last_jump{0.0f};
    std::atomic<float> last_angle{0.0f};
    std::atomic<std::uint64_t> comparisons{0};
    std::atomic<std::uint64_t> cuts{0};
};
extern CameraTracking camera_tracking;

void begin_task(Lumara::State* state, std::uint8_t* rdram, std::uint32_t display_list);
void on_command(std::uint64_t user, Lumara::State* state, std::uint32_t address, std::uint32_t w0,
                std::uint32_t w1);
void end_task(Lumara::State* state);

// "[zanth] hfr render avg ..." over the renderer's interpolation counters since the last report; empty
// when no workload was rendered since.
std::string render_stats_line();

} // namespace zanth::hfr
