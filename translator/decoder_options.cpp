/*
 * Holds the enabled pseudo forms as one atomic mask shared by all threads.
 */
#include "translator/decoder_options.h"

#include <atomic>

namespace N64Vexil {

namespace {
std::atomic<uint32_t> g_forms{all_pseudo_forms};
}

uint32_t pseudo_forms() {
    return g_forms.load(std::memory_order_relaxed);
}

void set_pseudo_forms(uint32_t forms) {
    // Bits beyond the known forms are dropped: 0x1FF stores 0xFF.
    g_forms.store(forms & all_pseudo_forms, std::memory_order_relaxed);
}

} // namespace N64Vexil
