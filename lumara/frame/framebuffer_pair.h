// Everything drawn into one colour image (with at most one depth image) between two changes of the
// colour or depth image: the projections with their draw calls, the areas drawn, and the framebuffer
// operations that run around its drawing. The display-list side fills pairs while it interprets a
// frame; the frame pipeline reads them to group, match and draw. A pair keeps its storage when the
// workload slot is reused (reused_list.h).
#pragma once

#include "lumara/frame/draw_call.h"
#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/projection.h"

#include <cstdint>
#include <vector>

namespace Lumara {

struct FramebufferPair {
    // Why a pair was closed.
    enum FlushReason : uint32_t {
        NextPairSamplesColor = 1,
        NextPairSamplesDepth = 2,
        ColorImageChanged = 3,
        DepthImageChanged = 4,
        AllDisplayListsProcessed = 5
    };

    struct ColorImage {
        uint32_t address = 0;
        uint8_t fmt = 0;    // the console's image format
        uint8_t siz = 0;    // pixel size code 0 to 3
        uint16_t width = 0; // pixels
    };

    ColorImage colorImage;
    // Its colour framebuffer changed width or pixel size, or another framebuffer overlapped it.
    bool colorChanged = false;
    uint32_t depthImageAddress = 0;
    bool depthChanged = false;
    // The pair only fills rectangles into a 16-bit image that the next pair uses as its depth image.
    bool isDepthClear = false;
    uint32_t displayListAddress = 0; // the display list running when the pair closed
    uint64_t displayListCounter = 0;
    std::vector<Projection> projections;
    uint32_t projectionCount = 0;
    uint32_t drawCallCount = 0;
    bool depthRead = false;  // some draw call compares depth
    bool depthWrite = false; // some draw call updates depth
    // The pairs before this one are drawn and written back to guest memory before this pair's
    // texture loads are replayed.
    bool syncRequired = false;
    bool allFillRects = true; // every draw call is a fill rectangle
    std::vector<uint32_t> discardedFramebuffers;
    std::vector<FramebufferOperation> startOperations; // run before the pair is drawn
    std::vector<FramebufferOperation> endOperations;   // run after it
    uint32_t ditherCounts[4] = {};                     // draw calls per RGB dither mode
    FixedRect rectArea;                                // union of the scissors in force while it drew
    FixedRect colorArea;                               // what was drawn into the colour image
    FixedRect depthArea;                               // the same for draws that write depth
    uint32_t flushReason = 0;

    // Makes the pair ready for a new frame, keeping its images and storage.
    void reset();
    // Opens a projection (reusing stored ones) and returns its index.
    uint32_t addProjection(uint32_t transformIndex, uint32_t type);
    bool lastProjectionMatches(uint32_t transformIndex, uint32_t type) const;
    // Appends the call to the last projection, which must exist, and counts it into the pair.
    void addDrawCall(const DrawCall& drawCall);
    // No draw call and no framebuffer operation.
    bool isEmpty() const;
    // Whether the pair may take the fast path: always unless its one draw call is a rectangle whose
    // blender reads the framebuffer in a way the fast path cannot reproduce.
    bool allowsFastPath() const;
};

// The debugger's wording of a flush reason; "No valid reason provided." for unknown values.
const char* flushReasonText(uint32_t flushReason);

} // namespace Lumara
