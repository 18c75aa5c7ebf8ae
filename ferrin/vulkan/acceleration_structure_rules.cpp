/*
 * Counts the triangles of a mesh and copies shader group handles into a shader binding table,
 * whose placement is left to the shared record layout.
 */
#include "ferrin/vulkan/acceleration_structure_rules.h"

#include "ferrin/shader_binding_records.h"

#include <cstring>

namespace ferrin {

std::uint32_t meshPrimitiveCount(const RenderBottomLevelASMesh& mesh) {
    // Integer division drops an incomplete triangle: 7 indices count as 2.
    return (mesh.indexBuffer.buffer ? mesh.indexCount : mesh.vertexCount) / 3;
}

bool layoutShaderBindingTable(const RenderShaderBindingGroups& groups, const ShaderGroupHandleLayout& layout,
                              const std::vector<std::uint8_t>& handles, std::uint32_t groupCount,
                              RenderShaderBindingTableInfo& info) {
    // The product is taken in 64 bits so that it cannot wrap and let a short array pass.
    if (handles.size() < std::uint64_t(groupCount) * layout.handleSize) return false;
    // A 32-byte handle with alignments 32 and 64 gives a stride of 64.
    const std::uint32_t stride = static_cast<std::uint32_t>(
        alignUp(alignUp(layout.handleSize, layout.handleAlignment), layout.baseAlignment));
    return layoutShaderBindingRecords(
        groups, stride, groupCount,
        [&](std::uint8_t* record, std::uint32_t program) {
            std::memcpy(record, handles.data() + std::uint64_t(program) * layout.handleSize,
                        layout.handleSize);
        },
        info);
}

} // namespace ferrin
