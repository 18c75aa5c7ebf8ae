// ThreadSanitizer's suppressions for races inside system libraries, built only into the executables of
// the ThreadSanitizer build (the program and the test suites).
//
// libunwind: C++ exceptions unwind through it here (the crash handler links it). The first unwinds in a
// process run its lazy initialisation, which every racing thread may enter: each fills the same global
// signal mask with the same value before taking libunwind's lock, and another thread reads it. Guest
// threads end by exception, so two of them ending at once meets that race.
//
// swrast_dri.so and libgallium: Mesa's software rasteriser, which draws the first-run window under
// Xvfb. Mesa 22 ships it as swrast_dri.so; from Mesa 24 on (bookworm-backports) the DRI module is a
// stub and every gallium driver lives in one libgallium-<version>.so. Its worker threads synchronise
// in code that is not instrumented, so tearing a context down looks like a race with the worker that
// last used it. It is matched by module, not by caller ("called_from_lib"), because the window unloads
// it and ThreadSanitizer stops a process that unloads such a library.
//
// libvulkan_lvp.so: Mesa 22's lavapipe, the Vulkan device of the GPU tests (from Mesa 24 on it lives in
// libgallium, above). Pipelines may be made on several threads at once (the ubershader's workers and
// the thread that set it up); the driver shares its shader state between them under synchronisation
// in code that is not instrumented. Its queue thread makes and destroys the sync objects of the
// submissions, some of them while the driver's own lock of the object is taken (seen once in a dozen
// runs of a game that waits on its frames from several threads); both ends are inside the driver.
//
// libVkLayer_khronos_validation.so: the Vulkan validation layer of the GPU tests. It keeps its state
// under locks and worker threads of its own, in code that is not instrumented; ThreadSanitizer reads
// the frees on its worker and its lock order as races and inversions of ours.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libunwind.so.8\n"
           "race:swrast_dri.so\n"
           "race:libgallium\n"
           "race:libvulkan_lvp.so\n"
           "mutex:libvulkan_lvp.so\n"
           "race:libVkLayer_khronos_validation.so\n"
           "deadlock:libVkLayer_khronos_validation.so\n";
}
