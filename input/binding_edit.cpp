/*
 * Supplies the small steps binding editors combine around a change: back up the file, test groups
 * and duplicates, name the resulting layout, save and log. The save answer depends on both the
 * write and the file's presence afterwards.
 */
#include "input/binding_edit.h"

#include "input/controls_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zanth::input {

bool same_group(int input, int other) {
    // Inputs 0 and 1 match each other; 1 and 2 do not.
    return (input < 2) == (other < 2);
}

bool is_keyboard(const Binding& binding) {
    return binding.type == binding_type::key;
}

bool holds(const BindingList& list, const Binding& binding) {
    return std::find(list.begin(), list.end(), binding) != list.end();
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        // The test looks at the text so far, so leading empty items add no separator.
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

std::string matching_layout(const BindingTable& table) {
    BindingTable preset;
    for (const int id : {kPresetXbox, kPresetN64}) {
        fill_preset(id, preset);
        // The comparison ignores order within a list, so reordered bindings still earn the
        // preset's name.
        if (tables_equal(table, preset)) return std::string(preset_name(id));
    }
    return "custom";
}

void back_up_controls() {
    std::filesystem::path backup = controls_path();
    backup += ".bak";
    backup_controls(backup, true);
}

char save_edit() {
    // A write that failed leaves the old file behind: that file does not hold the edit.
    if (!save_controls()) return '0';
    std::error_code error;
    // The error_code overload does not throw; a failed check answers '0'.
    return std::filesystem::exists(controls_path(), error) ? '1' : '0';
}

void log_edit(std::string_view reply) {
    if (reply.starts_with("ok ")) reply.remove_prefix(3);
    std::printf("[zanth] input: %.*s\n", static_cast<int>(reply.size()), reply.data());
    std::fflush(stdout);
}

} // namespace zanth::input
