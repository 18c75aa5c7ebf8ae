// The process's first-run log opens once per process: tests that read it share one folder,
// removed when the test program ends.
#pragma once

#include "firstrun/first_run_log.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace zanth::test {

inline const std::filesystem::path& process_log_folder() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zanth_first_run_log_" + std::to_string(::getpid()));
        Folder() {
            std::filesystem::create_directories(path);
            zanth::firstrun::open_log(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

} // namespace zanth::test
