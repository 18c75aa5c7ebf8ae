/*
 * Takes the settings-folder lock and words the messages for the two ways that can fail.
 * lock_settings_folder translates the platform's result into the lock_ constants and writes an
 * error text only for lock_failed. Such a text can open the message of folder_not_writable_text.
 * Paths are escaped before they are put into a message.
 */
#include "firstrun/settings_lock.h"

#include "platform/file_lock.h"
#include "platform/utf8.h"

namespace zanth::firstrun {

int lock_settings_folder(const std::filesystem::path& lock_file, std::string& error) {
    int error_number = 0;
    // `held` and `busy` return without touching the error text, so callers must go by the result
    // and not by whether the text is empty.
    switch (platform::lock_file_for_process(lock_file, error_number)) {
    case platform::FileLockResult::held:
        return lock_held;
    case platform::FileLockResult::busy:
        return lock_busy;
    case platform::FileLockResult::failed:
        break;
    }
    error = "cannot open " + platform::escaped_path(lock_file) + " (Linux error " +
            std::to_string(error_number) + ")";
    return lock_failed;
}

std::string already_running_text(const std::filesystem::path& settings_folder) {
    return "Orlavel is already open (or is still preparing the game) with this settings folder:\n  " +
           platform::escaped_path(settings_folder) +
           "\n\nOnly one copy can use the same folder at a time. Switch to the other window, or close it and "
           "start this one again.";
}

std::string folder_not_writable_text(const std::string& lock_error,
                                     const std::filesystem::path& settings_folder) {
    // The lock error comes first and gets no full stop, only a blank line after it.
    return lock_error +
           "\n\nThe app keeps your settings, saves and the game it builds from your ROM in:\n  " +
           platform::escaped_path(settings_folder) +
           "\nMake sure you may write there (a read-only or full disk is the usual cause), or start the app "
           "with --config FOLDER to use another place.";
}

} // namespace zanth::firstrun
