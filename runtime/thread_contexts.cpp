/*
 * Builds the list on a thread's first call, through thread_local initialisation.
 */
#include "runtime/thread_contexts.h"

namespace vexil {

std::deque<vexil_context>& thread_contexts() {
    thread_local std::deque<vexil_context> contexts(1);
    return contexts;
}

} // namespace vexil
