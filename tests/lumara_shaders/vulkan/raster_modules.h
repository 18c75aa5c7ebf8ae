// The raster program's specialisable SPIR-V modules, parsed for the tests that build its specialised
// pipelines beside the ubershader.
#pragma once

#include "lumara/shaders/programs/raster/raster.frag.slot2.h"
#include "lumara/shaders/programs/raster/raster.frag.slot3.h"
#include "lumara/shaders/programs/raster/raster.frag.slot8.h"
#include "lumara/shaders/programs/raster/raster.frag.slot9.h"
#include "lumara/shaders/programs/raster/raster.vert.slot0.h"
#include "lumara/shaders/programs/raster/raster.vert.slot1.h"
#include "lumara/shaders/raster_shader.h"

#include <cstddef>
#include <cstdint>

namespace ferrin_test {

// False when a module does not parse.
inline bool parseRasterModules(Lumara::RasterShader::SpecializationModules& modules) {
    const auto parse = [&](std::uint32_t slot, const std::uint8_t* code, std::size_t size) {
        return modules[slot].parse(reinterpret_cast<const std::uint32_t*>(code), size);
    };
    using namespace Lumara::spirv;
    return parse(0, rasterVertSlot0, sizeof(rasterVertSlot0)) &&
           parse(1, rasterVertSlot1, sizeof(rasterVertSlot1)) &&
           parse(2, rasterFragSlot2, sizeof(rasterFragSlot2)) &&
           parse(3, rasterFragSlot3, sizeof(rasterFragSlot3)) &&
           parse(8, rasterFragSlot8, sizeof(rasterFragSlot8)) &&
           parse(9, rasterFragSlot9, sizeof(rasterFragSlot9));
}

} // namespace ferrin_test
