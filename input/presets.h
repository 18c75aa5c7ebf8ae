// Replacing the binding table with a built-in preset, replacing one input's bindings with a typed
// field list (the control console's "bind"), and the layout name in force. Each answers with one
// line that begins "ok " or "err ", which its callers test.
#pragma once

#include <string>
#include <string_view>

namespace zanth::input {

// Applies the named preset ("zanth-xbox", "xbox", "zanth", "n64", "raw"; exact): the whole table,
// layout name and base preset. A change of the table first copies the controls file to
// "controls.cfg.bak". Writes the controls file. Answers "ok preset NAME saved=0|1" with the
// canonical name, or "err preset 'NAME': zanth-xbox | n64" with the name as given.
std::string apply_preset(std::string_view name);

// apply_preset's "err " answer for a name that names no preset; empty for a name that does.
std::string preset_name_error(std::string_view name);

// The layout name in force: "zanth-xbox", "n64" or "custom".
std::string current_preset();

// "bind INPUT FIELD[,FIELD..]" given the text after the word: replaces that input's list with the
// fields' bindings ("none" and empty fields add nothing), makes the layout "custom" and writes the
// controls file. Other inputs keep the bindings they share with it. Answers "ok bind INPUT
// saved=0|1", "err bind field FIELD" (the first bad field as it stood, blanks kept; checked before
// the input) or "err bind usage: bind INPUT FIELD[,FIELD..]".
std::string ctl_bind(std::string_view args);

} // namespace zanth::input
