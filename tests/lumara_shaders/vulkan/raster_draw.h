// Records the raster GPU tests' one triangle over a square target: the raster program's four descriptor
// sets, its push constants (the draw's render index, no screen scaling) and three vertices.
#pragma once

#include "ferrin/render_command_list.h"
#include "lumara/shaders/raster_shader.h"

#include <cstdint>

namespace ferrin_test {

struct RasterDrawInputs {
    const ferrin::RenderPipeline* pipeline = nullptr;
    const ferrin::RenderPipelineLayout* layout = nullptr;
    ferrin::RenderDescriptorSet* sets[4] = {}; // common, textures, TMEM, framebuffer pair
    ferrin::RenderBuffer* positions = nullptr;
    ferrin::RenderBuffer* uvs = nullptr;
    ferrin::RenderBuffer* colors = nullptr;
};

inline void recordRasterTriangle(ferrin::RenderCommandList& list, const RasterDrawInputs& in,
                                 std::uint32_t renderIndex, std::int32_t size) {
    const ferrin::RenderViewport viewport{0, 0, float(size), float(size), 0, 1};
    const ferrin::RenderRect scissor{0, 0, size, size};
    list.setViewports(&viewport, 1);
    list.setScissors(&scissor, 1);
    list.setPipeline(in.pipeline);
    list.setGraphicsPipelineLayout(in.layout);
    for (std::uint32_t set = 0; set < 4; ++set) list.setGraphicsDescriptorSet(in.sets[set], set);
    struct {
        std::uint32_t renderIndex;
        std::uint32_t padding[3];
        float screenScale[2];
        float screenOffset[2];
    } rasterParams = {renderIndex, {}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    static_assert(sizeof(rasterParams) == 32);
    list.setGraphicsPushConstants(0, &rasterParams, 0, sizeof(rasterParams));
    const ferrin::RenderVertexBufferView views[] = {
        {{in.positions, 0}, 48}, {{in.uvs, 0}, 24}, {{in.colors, 0}, 48}};
    list.setVertexBuffers(0, views, 3, Lumara::RasterShader::inputSlots);
    list.drawInstanced(3, 1, 0, 0);
}

} // namespace ferrin_test
