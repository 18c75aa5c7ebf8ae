/*
 * Gets a current game library loaded, building it first when needed. prepare publishes the
 * caller's progress record, tries reuse, checks recipe, folder and free space, then calls
 * run_build and loads what that produced. run_build leaves the work to build_worker and, on
 * failure, turns the returned text, the cancel bit and the free space into the player's message.
 * The failure kind travels beside the message through the shared active_progress record, so that
 * record has to be in place before the first failure is reported.
 */
#include "firstrun/build_run.h"

#include "firstrun/active_progress.h"
#include "firstrun/build_worker.h"
#include "firstrun/first_run_log.h"
#include "firstrun/manifest.h"
#include "firstrun/recipe.h"
#include "host/launch_options.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// The active progress record for the length of one preparation.
class ActiveProgress {
public:
    explicit ActiveProgress(BuildProgress* progress) {
        active_progress = progress;
        // Clears what an earlier attempt left in a reused record; a cancel bit that is already set
        // stays set and still stops the build.
        if (progress != nullptr) {
            progress->failure_kind.exchange(static_cast<int32_t>(FailureKind::none));
            progress->stage.exchange(-1);
        }
    }
    ~ActiveProgress() { active_progress = nullptr; }
    ActiveProgress(const ActiveProgress&) = delete;
    ActiveProgress& operator=(const ActiveProgress&) = delete;
};

bool fail(FailureKind kind, std::string text, std::string& message) {
    set_failure_kind(kind);
    message = std::move(text);
    return false;
}

} // namespace

uint64_t free_space(const fs::path& folder) {
    if (const char* fake = std::getenv("ZANTH_FAKE_FREE_MB"); fake != nullptr && *fake != '\0') {
        // A value of 5 gives 5242880 bytes.
        return static_cast<uint64_t>(std::strtoll(fake, nullptr, 10)) * 1048576u;
    }
    fs::path probe = folder;
    std::error_code ec;
    while (true) {
        (void)fs::status(probe, ec);
        // A missing folder sets ec, so the loop climbs until a parent exists. A parent equal to
        // the path itself is the root, where climbing would never end.
        if (!ec || !probe.has_parent_path() || probe.parent_path() == probe) break;
        probe = probe.parent_path();
    }
    fs::space_info info = fs::space(probe, ec);
    // An unknown amount reads as plenty, so neither the check before a build nor the full-disk
    // test stops on it.
    if (ec) return std::numeric_limits<uint64_t>::max();
    return info.available;
}

bool run_build(const VersionInfo& edition, const fs::path& rom, const fs::path& game_folder,
               const fs::path& library, const std::string& manifest_line1, bool keep_work,
               std::string& message) {
    const fs::path work = work_folder(game_folder, edition.code_class);
    if (build_worker(edition, rom, game_folder, library, manifest_line1, keep_work, message)) return true;
    // Asked before the text is examined, because a cancelled worker can return with message
    // unchanged. A real failure that coincides with a cancel is also reported as cancelled.
    if (cancel_requested()) {
        remove_work_folder(work);
        message = "cancelled";
        set_failure_kind(FailureKind::cancelled);
        log("cancelled by the user; work folder removed");
        return false;
    }
    // Measured while the work folder may still take up room. Below 24 MiB free the failure counts
    // as a full disk whatever the worker's text says: a compile error with 10 MiB free is worded
    // that way, with the compiler's text after it.
    uint64_t free = free_space(game_folder);
    bool disk_full = contains(message, "No space left on device") ||
                     contains(message, "not enough space on the disk") || contains(message, "ENOSPC") ||
                     free < full_disk_bytes;
    if (disk_full) {
        set_failure_kind(FailureKind::disk_full);
        message = "The disk is full: only " + std::to_string(free >> 20) +
                  " MB are free where the game is built (" + platform::escaped_path(game_folder) +
                  "). Free some space and try again.\n" + message;
    } else if (contains(message, "license") || contains(message, "licence")) {
        message =
            "Xcode's licence has not been accepted yet. Open Terminal, run  sudo xcodebuild -license accept  "
            "and try again.\n" +
            message;
    }
    // Keeps a more precise kind set on the way, such as no_compiler from build_worker; a kind
    // still at none becomes build_failed.
    if (active_progress != nullptr &&
        active_progress->failure_kind.load() == static_cast<int32_t>(FailureKind::none)) {
        set_failure_kind(FailureKind::build_failed);
    }
    log("FAILED: %s", message.c_str());
    return false;
}

bool prepare(const VersionInfo& edition, const fs::path& rom, const Params& params,
             const BuildOptions& options, const ReuseServices& services, std::string& message) {
    ActiveProgress active(options.progress);
    ReuseRequest request{params.settings_folder, resources_folder, options.game_lib, options.rebuild};
    std::string reason;
    if (load_if_current(edition, request, services, reason)) {
        if (launch_options().verbose) std::printf("[first-run] library is current\n");
        return true;
    }
    // A library named by the caller is not replaced by a build: the reason it could not be used
    // becomes the message.
    if (!options.game_lib.empty()) return fail(FailureKind::build_failed, reason, message);
    const std::string code_class(edition.code_class);
    if (!services.recipe_exists(code_class)) {
        return fail(FailureKind::build_failed,
                    "this app has no recipe for code class " + code_class + " (resources/classes/" +
                        code_class + ")",
                    message);
    }
    const fs::path game_folder = params.settings_folder / "game";
    std::error_code ec;
    fs::create_directories(game_folder, ec);
    // create_directories also returns false for a folder that already exists, so ec decides.
    if (ec) {
        return fail(FailureKind::build_failed,
                    "cannot create " + platform::escaped_path(game_folder) + ": " + ec.message() +
                        ". The folder where the app keeps its files must be writable.",
                    message);
    }
    uint64_t free = free_space(game_folder);
    if (free < build_space_bytes) {
        fail(FailureKind::disk_full,
             "Not enough free disk space: the game needs about 100 MB while it is being built, but only " +
                 std::to_string(free >> 20) + " MB are free where the app keeps its files (" +
                 platform::escaped_path(game_folder) + "). Free some space and try again.",
             message);
        log("%s", message.c_str());
        return false;
    }
    const fs::path library = game_folder / library_file_name(code_class);
    std::string line1;
    std::string error;
    // Worked out before the build, since build_worker writes this line at the head of the manifest
    // once the library is placed.
    if (!expected_inputs(edition, resources_folder, line1, error))
        return fail(FailureKind::build_failed, error, message);
    const std::string title(edition.title);
    log("building the game library for %s (%.*s): %s", title.c_str(),
        static_cast<int>(edition.short_id.size()), edition.short_id.data(), reason.c_str());
    say("[first-run] building the game library for %s (one time, a few seconds to a minute; it needs your "
        "ROM and "
        "the system compiler): %s",
        title.c_str(), reason.c_str());
    if (!run_build(edition, rom, game_folder, library, line1, options.keep_work, message)) return false;
    if (!services.load_library(library, code_class, error))
        return fail(FailureKind::build_failed, error, message);
    return true;
}

} // namespace zanth::firstrun
