/*
 * Hashes a file in 64 KiB pieces through one streaming state, counting the bytes as they pass.
 */
#include "firstrun/file_digest.h"

#include <cstdio>
#include <memory>
#include <vector>
#include <xxhash.h>

namespace zanth::firstrun {

bool digest_file(const std::filesystem::path& path, FileDigest& digest) {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_64bits_reset(state.get());
    // Taken before any update, so it is the hash of zero bytes, not the number 0.
    const FileDigest empty{XXH3_64bits_digest(state.get()), 0};
    digest = empty;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) return false;
    std::vector<unsigned char> buffer(1 << 16);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        XXH3_64bits_update(state.get(), buffer.data(), n);
        digest.size += n;
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    bool complete = std::ferror(file) == 0;
    std::fclose(file);
    digest.xxh3 = XXH3_64bits_digest(state.get());
    if (!complete) digest = empty;
    return complete;
}

} // namespace zanth::firstrun
