// The counting and rounding rules of acceleration-structure build sizes, and the shader binding
// table's layout.
#pragma once

#include "ferrin/render_alignment.h"
#include "ferrin/render_records.h"

#include <cstdint>
#include <vector>

namespace ferrin {

// A third of the index count for an indexed mesh, else a third of the vertex count.
std::uint32_t meshPrimitiveCount(const RenderBottomLevelASMesh& mesh);

struct ShaderGroupHandleLayout {
    std::uint32_t handleSize = 0;
    std::uint32_t handleAlignment = 1;
    std::uint32_t baseAlignment = 1;
};

// Lays the raygen, miss, hit-group and callable records one group after another at a stride of the
// handle size rounded up to the handle alignment and then to the base alignment; the table is
// zero-filled to a multiple of 256 bytes and each record gets the handle of its program. `handles`
// holds groupCount handles one after another. False (the info unchanged) when a program index has
// no handle.
bool layoutShaderBindingTable(const RenderShaderBindingGroups& groups, const ShaderGroupHandleLayout& layout,
                              const std::vector<std::uint8_t>& handles, std::uint32_t groupCount,
                              RenderShaderBindingTableInfo& info);

} // namespace ferrin
