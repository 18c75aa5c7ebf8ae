// Leak-check exceptions for the first-run tests: with a display present SDL opens a D-Bus
// connection whose buffer libdbus keeps until the process ends; nothing of ours is excused.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
