// The one lock of the display-list edits: it guards what an edit shares with other threads beyond its
// atomics (the fog edit's last text, read by the control console).
#pragma once

#include <mutex>

namespace zanth::dledit {

std::mutex& edit_lock();

} // namespace zanth::dledit
