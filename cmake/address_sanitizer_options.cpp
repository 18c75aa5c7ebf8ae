// AddressSanitizer's defaults, built only into the executables of the AddressSanitizer build (the
// program and the test suites); ASAN_OPTIONS still overrides them.
//
// quarantine_size_mb: freed memory waits in the quarantine before it is handed out again, so that a
// use after free reads poisoned bytes. Lavapipe's rasteriser allocates and frees 64 KB blocks for
// every scene it bins, tens of megabytes a second in a running game; with the default 256 MB the
// allocator hands out fresh pages for all of it, and the page faults took a third of the CPU of the
// end-to-end tests. A quarter of that still holds the last second or more of frees.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64";
}
