// The cheats page's model "cheats_model": per cheat-table entry K, whether the menu offers it
// ("has_K"), its title ("title_K"), its description ("note_K") and its state as "On"/"Off" ("K").
#pragma once

#include "ui/doc/context.h"

namespace zanth::ui {

// Builds the model on the menu's context and lists its handle; nothing when the name exists.
void build_cheats_model(doc::Context& context);

} // namespace zanth::ui
