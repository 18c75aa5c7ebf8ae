// The last three video-interface register sets that differed, with the framebuffer width shown, and
// the last three frame intervals between them, from which the game's frame rate is measured.
#pragma once

#include "lumara/frame/vi.h"

#include <array>
#include <cstdint>

namespace Lumara {

struct VIHistory {
    struct Entry {
        VI vi;
        uint32_t width = 0;
    };

    std::array<Entry, 3> entries{};
    std::array<uint32_t, 3> intervals{};
    uint32_t newest = 0;
    uint32_t newestInterval = 0;

    void pushVI(const VI& vi, uint32_t width);
    // Screen updates between two changes.
    void pushInterval(uint32_t frames);
    // 60 / the interval when the three agree and are not 0, else 0.
    uint32_t framerate() const;
    const VI& current() const { return entries[newest].vi; }
};

} // namespace Lumara
