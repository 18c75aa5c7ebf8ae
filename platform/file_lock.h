// Whole-process exclusive locks on files, held from the moment they are taken until the
// process ends (also by a crash), so that two processes never share one folder.
#pragma once

#include <filesystem>

namespace zanth::platform {

enum class FileLockResult {
    held,   // this process holds the lock now
    busy,   // another process (or another lock of this one) holds it
    failed, // the file cannot be opened or locked; see the error number
};

// Opens `path`, creating it empty when missing, and takes an exclusive lock on it without
// waiting. The descriptor is close-on-exec and is never closed, so the lock is released
// only when the process ends. The file's contents are never touched.
FileLockResult lock_file_for_process(const std::filesystem::path& path, int& error_number);

} // namespace zanth::platform
