// Takes a settings folder's lock the way the program's first-run step does, so that tests can
// run two real processes against one folder. Usage: zanth_lock_probe FOLDER hold|once
// "hold" keeps the lock (and the process) for up to a minute after printing "locked".
#include "firstrun/settings_lock.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    using namespace zanth::firstrun;
    if (argc != 3) return 2;
    std::filesystem::path folder = argv[1];
    std::string error;
    switch (lock_settings_folder(folder / lock_file_name, error)) {
    case lock_busy:
        std::fprintf(stderr, "[zanth] %s: %s\n", already_running_title, already_running_text(folder).c_str());
        return exit_already_running;
    case lock_failed:
        std::fprintf(stderr, "[zanth] %s: %s\n", folder_not_writable_title,
                     folder_not_writable_text(error, folder).c_str());
        return exit_folder_not_writable;
    default:
        break;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "hold") == 0) std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
