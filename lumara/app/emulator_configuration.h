// Switches of how faithfully the renderer emulates the console. Owned by the renderer
// application, not stored anywhere.
#pragma once

namespace Lumara {

struct EmulatorConfiguration {
    bool postBlendNoise = true;
    bool postBlendNoiseNegative = false;
    // Render each frame at once at full sync and write its framebuffers back into RDRAM.
    bool renderToRAM = true;
    // Texture loads from framebuffer memory are served by GPU copies.
    bool copyWithGPU = true;
};

static_assert(sizeof(EmulatorConfiguration) == 4);

} // namespace Lumara
