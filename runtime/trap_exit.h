// How the plain traps of translated code and of the section tables end the process: they print their
// one line themselves, then this flushes both standard streams and ends with status 1 at once, without
// running static destructors under guest threads that may still be running.
#pragma once

namespace vexil {

[[noreturn]] void trap_exit();

} // namespace vexil
