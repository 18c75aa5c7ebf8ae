/*
 * Parses option words with their values into the shared Options and the projection switches, then
 * offers words it does not know to the ids and HUD parsers.
 */
#include "gfx/hfr_options.h"

#include "gfx/hud_anchoring.h"
#include "gfx/ids_tagging.h"
#include "gfx/projection_tags.h"

#include <cstdlib>
#include <cstring>

namespace zanth::hfr {

// Built on first use, so start-up order does not matter.
Options& options() {
    static Options instance;
    return instance;
}

namespace {

bool take_own(const char* word, const char* value) {
    Options& o = options();
    if (std::strcmp(word, "--hfr-tags") == 0) {
        o.tags = std::atoi(value) != 0;
    } else if (std::strcmp(word, "--hfr-cut-jump") == 0) {
        char* rest = nullptr;
        o.cut_jump = static_cast<float>(std::strtod(value, &rest));
        // "8:40" sets cut_jump to 8 and cut_min to 40; a plain "8" leaves cut_min alone.
        if (*rest == ':') o.cut_min = static_cast<float>(std::strtod(rest + 1, nullptr));
    } else if (std::strcmp(word, "--hfr-cut-angle") == 0) {
        o.cut_angle = static_cast<float>(std::strtod(value, nullptr));
    } else if (std::strcmp(word, "--hfr-proj-ids") == 0) {
        projection_tags_on.store(std::atoi(value) != 0 ? 1 : 0);
    } else if (std::strcmp(word, "--hfr-vp-split") == 0) {
        vp_split_on.store(std::atoi(value) != 0 ? 1 : 0);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool parse_option(int count, const char* const* words, int& index) {
    // The bound is tested first, since the value is read from the following word. On refusal the
    // index is unchanged, so the later parsers see the same word.
    if (index + 1 < count && take_own(words[index], words[index + 1])) {
        ++index;
        return true;
    }
    return ids::parse_option(count, words, index) || hud::parse_option(count, words, index);
}

} // namespace zanth::hfr
