/*
 * Decides from the variable and a marker file whether the hint is due, and turns `now_ns` into its
 * start and end.
 */
#include "ui/hint_schedule.h"

#include "platform/files.h"

#include <system_error>

namespace zanth::ui {

HintSchedule schedule_hint(const char* variable, const std::filesystem::path& settings_folder,
                           std::int64_t now_ns) {
    const std::filesystem::path marker = settings_folder / "ui-hint-shown";
    const bool forced = variable != nullptr && variable[0] == '1';
    std::error_code error;
    // On an error exists returns false, so an unreadable status still schedules the hint.
    if (!forced && std::filesystem::exists(marker, error)) return {};
    if (variable == nullptr) platform::replace_file(marker, "1\n");
    return {true, now_ns + hint_delay_ns, now_ns + hint_until_ns};
}

} // namespace zanth::ui
