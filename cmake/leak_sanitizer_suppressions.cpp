// LeakSanitizer's suppressions for leaks inside system libraries, built only into the executables of
// the AddressSanitizer build (the program and the test suites). Nothing of ours is excused.
//
// libdbus-1.so: with a display or a session bus present, SDL opens a D-Bus connection whose buffer
// libdbus keeps until the process ends.
//
// libVkLayer_khronos_validation.so: the Vulkan validation layer of the GPU tests. With its
// synchronization checks on, it keeps state it never frees past the last instance. The GPU test harness
// holds the layer loaded for the whole run, so that those frames carry the module's name to match here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libVkLayer_khronos_validation.so\n";
}
