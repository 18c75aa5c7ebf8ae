// Leak-check exceptions for the test programs that start SDL: with a display or a session bus
// present SDL opens a D-Bus connection whose buffer libdbus keeps until the process ends;
// nothing of ours is excused. Read by the leak checker of sanitizer builds; an unused function
// otherwise.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
