// ThreadSanitizer's suppressions for the runtime tests, built only into the ThreadSanitizer build.
//
// C++ exceptions unwind through libunwind here (the crash handler links it). The first unwinds in a
// process run its lazy initialisation, which every racing thread may enter: each fills the same
// global signal mask with the same value before taking libunwind's lock, and another thread reads it.
// Guest threads end by exception, so two of them ending at once meets that race.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libunwind.so.8\n";
}
