// When the first-run hint shows: 3 to 15 seconds after the renderer comes up (the draw hook counts
// them again from the first frame it draws), on the first start only. The marker "ui-hint-shown" in the settings folder remembers that a start scheduled it;
// ZANTH_MENU_HINT starting with "1" shows it anyway, and any value keeps the marker from being written.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zanth::ui {

inline constexpr std::int64_t hint_delay_ns = 3'000'000'000;
inline constexpr std::int64_t hint_until_ns = 15'000'000'000;

struct HintSchedule {
    bool scheduled = false;
    std::int64_t start_ns = 0;
    std::int64_t end_ns = 0;
};

// `variable` is ZANTH_MENU_HINT's value, null when unset. Writes the marker (through a temporary file
// and a rename) when the hint is scheduled and the variable is unset; a marker that cannot be written
// or whose status cannot be read is not reported.
HintSchedule schedule_hint(const char* variable, const std::filesystem::path& settings_folder,
                           std::int64_t now_ns);

} // namespace zanth::ui
