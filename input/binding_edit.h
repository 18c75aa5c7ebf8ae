// What the binding editors (preset, bind, reset, rebind) share: the reply record the settings menu
// shows after an edit, the two binding groups, the layout name a table earns, and the step that
// writes the controls file and tells whether it holds the edit.
#pragma once

#include "input/bindings.h"

#include <string>
#include <string_view>
#include <vector>

namespace zanth::input {

// The outcome of one reset or rebind.
struct EditReply {
    bool ok = false;    // the edit was made
    std::string reply;  // one console line: "ok ..." when made, "err ..." when not
    std::string status; // a sentence for the settings menu; empty unless made
};

// Inputs a and b (the menu's accept and back) form one group, the other sixteen the other. A
// binding may sit on one input of each group; the editors keep it on one input per group.
bool same_group(int input, int other);

// Key bindings are the keyboard's; button and axis bindings the controller's.
bool is_keyboard(const Binding& binding);

// Whether the list has a binding equal to this one.
bool holds(const BindingList& list, const Binding& binding);

// The items with the separator between them.
std::string join(const std::vector<std::string>& items, std::string_view separator);

// "zanth-xbox" or "n64" when the whole table equals that preset's, else "custom".
std::string matching_layout(const BindingTable& table);

// Copies the controls file to "controls.cfg.bak", replacing an older copy; a failed copy is not
// reported.
void back_up_controls();

// Writes the controls file (call it without the bindings lock) and answers '1' when the file
// now holds the table, '0' when the write failed or there is no file.
char save_edit();

// "[zanth] input: " and the reply without its leading "ok ", on standard output.
void log_edit(std::string_view reply);

} // namespace zanth::input
