#include "host/general_settings_file.h"

#include "host/decimal.h"

#include <algorithm>

namespace zanth::settings {

LineKind apply_general_line(std::string_view line, GeneralValues& values) {
    if (line.empty() || line.front() == '#') return LineKind::comment;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return LineKind::no_equals;
    std::string_view key = line.substr(0, equals);
    // Only blanks between the key and '=' are dropped: a key indented by a blank is not known.
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    if (key != "skip_intro" && key != "show_fps" && key != "volume") return LineKind::unknown_key;
    // The number the value begins with ("volume = 80%" is 80); a value that begins with none keeps what
    // the setting had: "volume = loud" must not mute the game.
    const std::optional<int32_t> value = leading_int(line.substr(equals + 1));
    if (!value) return LineKind::bad_value;
    if (key == "skip_intro") {
        values.skip_intro = *value != 0;
    } else if (key == "show_fps") {
        values.show_fps = *value != 0;
    } else {
        values.volume = std::clamp(*value, 0, 100);
    }
    return LineKind::applied;
}

std::string format_general_file(const GeneralValues& values) {
    std::string text;
    text +=
        "# ZANTH1 vexil host settings (command line: --skip-intro, --show-fps, --volume N override for one "
        "run)\n";
    text += "# skip_intro: 1 = boot straight to the title (no Expansion Pak notice, legal screen or logos)\n";
    text += "skip_intro = " + std::to_string(values.skip_intro ? 1 : 0) + "\n";
    text += "# show_fps: 1 = frames per second in the window title (presented frames | game frames)\n";
    text += "show_fps = " + std::to_string(values.show_fps ? 1 : 0) + "\n";
    text += "# volume: master volume, 0..100\n";
    text += "volume = " + std::to_string(values.volume) + "\n";
    return text;
}

} // namespace zanth::settings
