// The Controls tab's rebinding: one keyboard or controller slot of one input gets the binding the
// player captured (or is cleared), and the tab's queries of the base preset.
#pragma once

#include "input/binding_edit.h"

#include <string>
#include <string_view>
#include <vector>

namespace zanth::input {

// Puts the field ("key:NAME", "button:NAME", "axis:NAME+", "axis:NAME-", or "none" to clear) in
// slot 0 or 1 of the input's keyboard or controller bindings. The field leaves the other inputs
// of the input's group, which get the slot's old binding in its place where they can; inputs of
// the other group keep it. The first change of a run copies the controls file to
// "controls.cfg.bak"; every change writes the file and is logged. Replies "ok rebind KEY key|pad
// SLOT FIELD swapped=KEYS|- preset=LAYOUT saved=0|1", "ok rebind ... unchanged" when the slot
// holds the field already (nothing written), or "err rebind: ..." with nothing changed.
EditReply rebind(unsigned input, bool keyboard, unsigned slot, std::string_view field);

// The field texts of the input's keyboard or controller bindings in the base preset; empty for an
// input above 17. The tab marks inputs that differ from these.
std::vector<std::string> default_binding_texts(unsigned input, bool keyboard);

// The base preset's name: "n64" or "zanth-xbox". The tab's caption and its "reset all" use it.
std::string layout_name();

} // namespace zanth::input
