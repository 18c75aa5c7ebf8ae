// The settings menu's per-input reset: one input back to its list in the base preset, taking its
// bindings back from the other inputs of its group and handing them, where it can, a binding of
// the same kind that it gives up.
#pragma once

#include "input/binding_edit.h"

namespace zanth::input {

// Resets input 0..17 and writes the controls file (never its backup). The reply is "ok reset KEY
// to PRESET swapped=KEYS|- preset=LAYOUT", or "err reset: no such input" for any other index;
// the status names what other inputs got or lost. Logs the reply on standard output.
EditReply reset_bindings(unsigned input);

} // namespace zanth::input
