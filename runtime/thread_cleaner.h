// The thread cleaner: joins the host threads of ended guest threads and frees their contexts, so that a
// guest thread never has to join itself.
#pragma once

namespace drovik {
struct UltraThreadContext;
}

namespace drovik::threads {

// Starts the cleaner once; later calls do nothing until it has been joined.
void start_cleaner_thread();
// Hands an ended guest thread's context to the cleaner. Called last by that thread's host thread.
void dispose(UltraThreadContext* context);
// Frees what has been handed over so far, then ends and joins the cleaner.
void join_cleaner_thread();

} // namespace drovik::threads
