#include "gfx/dl_edit_lock.h"

namespace zanth::dledit {

namespace {
// Made before main, so no thread can race its construction.
std::mutex g_lock;
} // namespace

std::mutex& edit_lock() {
    return g_lock;
}

} // namespace zanth::dledit
