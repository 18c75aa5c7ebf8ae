// Stand-in until sections and function lookup land: no sections and no patch data are registered, so
// there is nothing to place at boot. It says so once.
#include "runtime/overlays.h"

#include <cstdio>
#include <mutex>

namespace vexil::overlays {

namespace {
void note_stand_in() {
    static std::once_flag noted;
    std::call_once(noted, [] {
        std::fprintf(stderr, "[zanth] stand-in: no sections are registered; boot places none\n");
        std::fflush(stderr);
    });
}
} // namespace

void init_sections() {
    note_stand_in();
}

void load_sections(std::uint32_t, std::uint32_t, std::uint32_t) {
    note_stand_in();
}

void write_patch_data(std::uint8_t*, std::uint32_t) {
    note_stand_in();
}

} // namespace vexil::overlays
