// The scan of the mods folder: which entries are mod candidates, what each is opened as, and the mods
// held in memory after them. Links in the folder are followed wherever they lead: a mod kept elsewhere
// and linked in opens as if it were there.
#include "mods/mod_manager.h"
#include "platform/utf8.h"

#include <cstdio>
#include <system_error>

namespace vexil::mods {

namespace {

void print_skipped(const std::filesystem::path& path) {
    std::printf("Skipping non-mod %s%s\n", zanth::platform::escaped_path(path.stem()).c_str(),
                zanth::platform::escaped_path(path.extension()).c_str());
    std::fflush(stdout);
}

// The entry's status with links followed. An entry that vanished since the listing, a link that leads
// nowhere or round in a loop, and an entry whose type cannot be told are neither file nor folder. Any
// other failure of the query is set in `failure`.
std::filesystem::file_status entry_status(const std::filesystem::path& path, std::error_code& failure) {
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (failure && (status.type() == std::filesystem::file_type::not_found ||
                    status.type() == std::filesystem::file_type::unknown ||
                    failure == std::errc::too_many_symbolic_link_levels)) {
        failure.clear();
        return std::filesystem::file_status(std::filesystem::file_type::unknown);
    }
    return status;
}

} // namespace

std::vector<ModOpenErrorDetails> ModManager::scan_mods_folder(const std::filesystem::path& folder) {
    std::vector<ModOpenErrorDetails> failures;
    close_mods();

    std::error_code failure;
    std::filesystem::directory_iterator entries(
        folder, std::filesystem::directory_options::skip_permission_denied, failure);
    // A folder that is missing or cannot be listed holds no mods.
    if (failure) {
        entries = std::filesystem::directory_iterator();
        failure.clear();
    }

    std::string error_param;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
        const std::filesystem::path path = entries->path();
        std::error_code status_failure;
        const std::filesystem::file_status status = entry_status(path, status_failure);
        // Where the query fails for another reason the entry is one failure of the scan, which goes on.
        if (status_failure) {
            failures.push_back({path, ModOpenError::FileError, status_failure.message()});
            continue;
        }

        std::vector<std::size_t> content_types;
        bool requires_manifest = true;
        if (std::filesystem::is_regular_file(status)) {
            const auto container = container_types_.find(path.extension().string());
            if (container == container_types_.end()) {
                print_skipped(path);
                continue;
            }
            content_types = container->second.supported_content_types;
            requires_manifest = container->second.requires_manifest;
        } else if (!std::filesystem::is_directory(status)) {
            print_skipped(path);
            continue;
        }

        std::printf("Opening mod %s\n", zanth::platform::escaped_path(path.stem()).c_str());
        std::fflush(stdout);
        const ModOpenError error = open_mod_from_path(path, error_param, content_types, requires_manifest);
        if (error != ModOpenError::Good) failures.push_back({path, error, error_param});
    }
    if (failure) {
        std::fprintf(stderr, "Error listing the mods folder %s: %s\n",
                     zanth::platform::escaped_path(folder).c_str(), failure.message().c_str());
        std::fflush(stderr);
    }

    for (const auto& [mod_id, bytes] : memory_mods_) {
        if (opened_mod_ids_.contains(mod_id)) continue;
        const ModOpenError error = open_mod_from_memory(bytes, error_param, {}, true);
        if (error != ModOpenError::Good)
            failures.push_back({std::filesystem::path(mod_id), error, error_param});
    }
    return failures;
}

} // namespace vexil::mods
