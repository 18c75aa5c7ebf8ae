#include "gfx/hfr_options.h"

namespace zanth::hfr {

// Stand-in until the interpolation options exist: it takes no word.
bool parse_option(int, const char* const*, int&) {
    return false;
}

} // namespace zanth::hfr
