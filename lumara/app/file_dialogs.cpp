/*
 * The three pickers differ only in the kind and filters they pass to show, which raises a shared
 * flag, waits for the platform's dialog and turns its outcome into a path.
 */
#include "lumara/app/file_dialogs.h"

#include <atomic>

namespace Lumara::FileDialogs {

namespace {

// Atomic, so another thread can ask isOpen while show is still waiting.
std::atomic<bool> dialogOpen{false};

std::filesystem::path show(zanth::platform::FileDialogRequest::Kind kind, std::span<const FileFilter> filters) {
    zanth::platform::FileDialogRequest request;
    request.kind = kind;
    request.filters.assign(filters.begin(), filters.end());
    dialogOpen.store(true);
    const zanth::platform::FileDialogResult result = zanth::platform::run_file_dialog(request);
    // Lowered before the outcome is looked at, so a cancelled dialog clears it too.
    dialogOpen.store(false);
    if (result.outcome != zanth::platform::FileDialogResult::Outcome::chosen) return {};
    return result.path;
}

} // namespace

std::filesystem::path pickFolder() {
    return show(zanth::platform::FileDialogRequest::Kind::pick_folder, {});
}

std::filesystem::path openFile(std::span<const FileFilter> filters) {
    return show(zanth::platform::FileDialogRequest::Kind::open_file, filters);
}

std::filesystem::path saveFile(std::span<const FileFilter> filters) {
    return show(zanth::platform::FileDialogRequest::Kind::save_file, filters);
}

bool isOpen() {
    return dialogOpen.load();
}

} // namespace Lumara::FileDialogs
