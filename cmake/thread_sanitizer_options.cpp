// ThreadSanitizer's defaults, built only into the executables of the ThreadSanitizer build (the program
// and the test suites); TSAN_OPTIONS still overrides them.
//
// clear_shadow_mmap_threshold: the runtime clears a block's shadow when the block is allocated and
// freed, from this size on by mapping fresh zero pages over it instead of writing zeros (default 64 KB).
// Lavapipe's rasteriser allocates and frees 64 KB blocks for every scene it bins, tens of megabytes a
// second in a running game; mapped, each clear is a munmap, an mmap and page faults, a fifth of the CPU
// of the end-to-end tests. From 1 MB on only large buffers and images take that path. Nothing is
// checked less.
extern "C" const char* __tsan_default_options() {
    return "clear_shadow_mmap_threshold=1048576";
}
