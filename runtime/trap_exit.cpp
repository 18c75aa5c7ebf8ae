/*
 * Ends the process with buffered output flushed first, since quick_exit need not flush it.
 */
#include "runtime/trap_exit.h"

#include <cstdio>
#include <cstdlib>

namespace vexil {

void trap_exit() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(1);
}

} // namespace vexil
