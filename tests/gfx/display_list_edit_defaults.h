// The display-list edits' switches and the fog edit's memory of what it wrote are the process's: every
// test that moves them starts from and goes back to the start-up values.
#pragma once

#include "gfx/border_fill.h"
#include "gfx/fog_edit.h"
#include "host/launch_options.h"

namespace zanth_test {

inline void restore_display_list_edit_defaults() {
    zanth::dledit::set_border_fill(false);
    zanth::dledit::set_fog_mode("original", 0.7f);
    zanth::dledit::forget_fog_edits();
    zanth::mutable_launch_options().edge_fix = true;
}

} // namespace zanth_test
