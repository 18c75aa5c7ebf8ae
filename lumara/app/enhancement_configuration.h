// Switches of the enhancements the renderer applies over faithful emulation. Owned by the
// renderer application, not stored anywhere. The first three are 32 bits wide, as the frame
// pipeline's shaders read them.
#pragma once

#include <cstdint>

namespace Lumara {

struct EnhancementConfiguration {
    enum class PresentationMode : std::uint32_t {
        Console = 0,
        SkipBuffering = 1,
        PresentEarly = 2,
    };

    std::uint32_t reinterpretationFixULS = 1; // boolean
    PresentationMode presentationMode = PresentationMode::SkipBuffering;
    std::uint32_t removeBlackBorders = 1; // boolean
    bool fixRectLR = true;
    bool forceBranch = false;
    bool fixBilerpMismatch = true;
    bool framebufferFastPath = true;
    bool scaleLOD = false;
};

static_assert(sizeof(EnhancementConfiguration) == 20);

} // namespace Lumara
