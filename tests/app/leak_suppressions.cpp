// Leak-check exceptions for the host tests: SDL's joystick start opens a D-Bus connection whose
// buffer libdbus keeps until the process ends; nothing of ours is excused.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
