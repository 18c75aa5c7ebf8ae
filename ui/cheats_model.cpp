/*
 * Exposes the cheats service to the menu through getters and one setter per cheat. The model keeps
 * no copy of any state, so each read asks the service.
 */
#include "ui/cheats_model.h"

#include "ui/menu_host.h"

#include "input/cheats.h"

#include <string>

namespace zanth::ui {

void build_cheats_model(doc::Context& context) {
    doc::DataModelConstructor model = context.create_data_model("cheats_model");
    if (!model) return;
    model_handles().push_back(model.model_handle());
    // The callbacks copy i because they run after the loop has ended. In the state setter, a value
    // other than "On" switches the cheat off.
    for (int i = 0; i < cheats::kCheatCount; ++i) {
        const std::string key(cheats::cheat_entry(i).key);
        model.bind_func("has_" + key, [i](doc::Value& out) { out = doc::Value(cheats::is_listed(i)); });
        model.bind_func("title_" + key,
                        [i](doc::Value& out) { out = doc::Value(std::string(cheats::cheat_entry(i).label)); });
        model.bind_func("note_" + key,
                        [i](doc::Value& out) { out = doc::Value(std::string(cheats::description(i))); });
        // The cheats service ignores unlisted entries and unchanged states.
        model.bind_func(
            key, [i](doc::Value& out) { out = doc::Value(cheats::is_on(i) ? "On" : "Off"); },
            [i](const doc::Value& value) { cheats::set_cheat(i, value.to_string() == "On"); });
    }
}

} // namespace zanth::ui
