/*
 * Gives the texture cache all packs in one call, so the list succeeds or fails as a whole. A
 * filesystem error and a plain refusal both end in a message and false.
 */
#include "gfx/texture_packs.h"

#include "lumara/textures/texture_cache.h"
#include "platform/utf8.h"

#include <cstdio>

namespace zanth::gfx {

bool load_texture_packs(Lumara::TextureCache& cache, const std::vector<std::filesystem::path>& packs) {
    std::vector<Lumara::ReplacementDirectory> sources;
    for (const std::filesystem::path& pack : packs) sources.push_back(Lumara::ReplacementDirectory{pack, {}});
    bool loaded = false;
    try {
        // Only filesystem errors are caught here; an exception of another type passes to the
        // caller.
        loaded = cache.loadReplacementDirectories(sources);
    } catch (const std::filesystem::filesystem_error& error) {
        // The error's text holds the pack's path as it was given.
        std::fprintf(stderr, "[lumara] texture packs not loaded: %s\n",
                     platform::escaped_text(error.what()).c_str());
        return false;
    }
    if (!loaded) {
        std::fprintf(stderr, "[lumara] texture packs not loaded: a --texture-pack is neither a readable zip "
                             "archive nor a folder\n");
        return false;
    }
    // Names are printed only after the whole list has been accepted.
    for (const std::filesystem::path& pack : packs) {
        std::printf("[lumara] texture pack %s\n", platform::escaped_path(pack).c_str());
    }
    // Makes the lines appear at once even when standard output is buffered into a file or pipe.
    std::fflush(stdout);
    return true;
}

} // namespace zanth::gfx
