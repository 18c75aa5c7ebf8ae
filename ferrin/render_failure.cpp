/*
 * Reports a failed call on standard error, flushed at once so a crash keeps it.
 */
#include "ferrin/render_failure.h"

#include <cstdio>

namespace ferrin {

void reportFailure(const char* call, std::uint32_t code) {
    std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<unsigned>(code));
    std::fflush(stderr);
}

} // namespace ferrin
