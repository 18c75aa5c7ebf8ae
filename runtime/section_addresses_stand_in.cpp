// Stand-in until the section tables land: no sections are registered, so there is no array to hand
// to the game library. It says so once.
#include "runtime/section_addresses_stand_in.h"

#include <cstdio>
#include <mutex>

namespace vexil::overlays {

std::uint32_t* section_addresses() {
    static std::once_flag noted;
    std::call_once(noted, [] {
        std::fprintf(stderr, "[zanth] stand-in: no section-address array yet; the library gets null\n");
        std::fflush(stderr);
    });
    return nullptr;
}

} // namespace vexil::overlays
