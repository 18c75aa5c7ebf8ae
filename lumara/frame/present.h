// One video-interface update on its way to the present thread: the registers, the RDRAM copy of the
// shown image, the operations that bring the shown framebuffer up to date with the CPU's writes, and
// the ids that tie it to the workload that draws it.
#pragma once

#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/vi.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct Present {
    VI vi;
    std::vector<uint8_t> imageBytes; // (width x height) << (pixel size - 1) bytes; kept storage
    std::vector<FramebufferOperation> framebufferOperations;
    uint32_t alternativeAddress = 0; // proposed for display (the debugger's cursor)
    bool alternativeValid = false;   // try alternativeAddress first
    uint32_t repeat = 0;       // 1 when the paused debugger shows the last frame again
    uint64_t id = 0;           // counted by the renderer state from 1
    uint64_t workloadId = 0;   // the last workload handed over before it
};

} // namespace Lumara
