// Bindings as people read them ("Space", "LB", "R-stick left") and the small queries from
// which the settings menu builds its rows: the inputs' keys and labels and each input's
// keyboard and controller fields. The bindings revision (input/binding_state.h) tells the
// menu when to build them again.
#pragma once

#include "input/binding_state.h"
#include "input/bindings.h"

#include <string>
#include <string_view>
#include <vector>

namespace zanth::input {

// 18.
unsigned input_count();

// The input's key ("c_down"), or empty text above 17.
std::string input_key(unsigned input);

// The input's label ("Ollie (C-down)"), or empty text above 17.
std::string input_label(unsigned input);

// The input's label, or "?" above 17, for status lines.
const char* label_text(unsigned input);

// The field texts of the input's key bindings (keyboard) or of its button and axis
// bindings (not keyboard), in the list's order; empty above 17. Takes the bindings lock.
std::vector<std::string> binding_texts(unsigned input, bool keyboard);

// The field texts of the list's key bindings (keyboard) or of its button and axis bindings (not
// keyboard), in the list's order.
std::vector<std::string> field_texts(const BindingList& list, bool keyboard);

// The display text of the binding a field names (empty for "none" or a blank field), or
// the text unchanged when it does not parse.
std::string field_display_text(std::string_view field);

// SDL's key name (or "key " and the code when it has none), the button's short name
// ("LB", or "button " and the code), the axis direction's words ("LT", or "axis " and the
// code); empty for no binding.
std::string binding_display_text(const Binding& binding);

} // namespace zanth::input
