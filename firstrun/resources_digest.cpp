#include "firstrun/resources_digest.h"

#include "firstrun/file_digest.h"
#include "firstrun/manifest.h"

#include <algorithm>
#include <system_error>
#include <vector>
#include <xxhash.h>

namespace zanth::firstrun {

namespace fs = std::filesystem;

namespace {

// Collects the regular files under `folder`. A folder that cannot be opened holds nothing; an
// error while advancing ends its walk. Only a failed status of an entry that exists is an
// error, since it would make the digest depend on what could be seen.
bool collect(const fs::path& folder, std::vector<fs::path>& files, std::error_code& error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) return true;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return true;
        const fs::directory_entry& entry = *it;
        std::error_code status_ec;
        fs::file_status link = entry.symlink_status(status_ec);
        if (status_ec) {
            if (status_ec == std::errc::no_such_file_or_directory) continue;
            error = status_ec;
            return false;
        }
        if (fs::is_symlink(link) || fs::is_directory(link)) continue;
        // A FIFO or device would block the read or never end: only plain files count.
        if (!fs::is_regular_file(link)) continue;
        if (entry.path().filename().native().starts_with('.')) continue;
        files.push_back(entry.path());
    }
    return true;
}

} // namespace

bool resources_digest(const fs::path& resources, uint64_t& digest, std::string& error) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const char* name : {"classes", "sdk", "tools"}) {
        if (!collect(resources / name, files, ec)) {
            error = "the app's resources cannot be read (" + ec.message() + " under " +
                    (resources / name).string() + ")";
            return false;
        }
    }
    std::sort(files.begin(), files.end());

    fs::path base;
    if (!files.empty()) base = fs::weakly_canonical(resources, ec);
    if (ec) {
        error = "the app's resources cannot be read (" + ec.message() + " at " + resources.string() + ")";
        return false;
    }
    std::string listing;
    for (const fs::path& file : files) {
        FileDigest file_digest;
        digest_file(file, file_digest);
        fs::path canonical = fs::weakly_canonical(file, ec);
        if (ec) {
            error = "the app's resources cannot be read (" + ec.message() + " at " + file.string() + ")";
            return false;
        }
        listing += canonical.lexically_relative(base).string() + ":" + hex64(file_digest.xxh3) + "\n";
    }
    digest = XXH3_64bits(listing.data(), listing.size());
    return true;
}

} // namespace zanth::firstrun
