// Data models shaped like the settings menu's (the names its documents bind), with
// getters that count their calls and callbacks that record their arguments. Shared by
// the tests and the benchmark.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/value.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zanth::doc::testing {

struct MenuBindRow {
    std::string id, label, p0, p1, k0, k1;
    int cap = 0;
    bool m0 = false, m1 = false, m2 = false, m3 = false;
};

struct MenuPadRow {
    std::string name, player_text, pressed;
    int player = 0;
    bool pressing = false;
};

struct MenuModels {
    std::vector<MenuBindRow> rows;
    std::vector<MenuPadRow> pads;
    std::string bind_status = "Choose a slot, then press the new button or key.";
    std::string reset_all_label = "Reset all to default";
    // Current values of the getter/setter variables, by name.
    std::map<std::string, Value> values;
    std::map<std::string, int> getter_calls;
    std::vector<std::pair<std::string, ValueList>> events;
    std::vector<ModelHandle> handles;

    // Builds "app_model", "general_model", "controls_model", "graphics_model", "sound_model"
    // and "cheats_model" on the context.
    void build(Context& context);
    int total_getter_calls() const;
};

// The path and the text of a file under tests/ui_doc/fixtures.
std::string fixture_path(const std::string& name);
std::string fixture_text(const std::string& name);

} // namespace zanth::doc::testing
