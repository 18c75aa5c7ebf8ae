#include "ferrin/vulkan/acceleration_structure_rules.h"

#include "ferrin/vulkan/memory_block_metadata.h"

#include <cstring>

namespace ferrin {

std::uint32_t meshPrimitiveCount(const RenderBottomLevelASMesh& mesh) {
    return (mesh.indexBuffer.buffer ? mesh.indexCount : mesh.vertexCount) / 3;
}

std::uint64_t roundBuildSize(std::uint64_t size) {
    return alignUp(size, 256);
}

bool layoutShaderBindingTable(const RenderShaderBindingGroups& groups, const ShaderGroupHandleLayout& layout,
                              const std::vector<std::uint8_t>& handles, std::uint32_t groupCount,
                              RenderShaderBindingTableInfo& info) {
    const RenderShaderBindingGroup* lists[] = {&groups.rayGen, &groups.miss, &groups.hitGroup,
                                               &groups.callable};
    for (const RenderShaderBindingGroup* list : lists) {
        for (std::uint32_t i = 0; i < list->pipelineProgramsCount; ++i) {
            if (list->pipelinePrograms[i] >= groupCount) return false;
        }
    }
    if (handles.size() < std::uint64_t(groupCount) * layout.handleSize) return false;

    const std::uint32_t stride = static_cast<std::uint32_t>(
        alignUp(alignUp(layout.handleSize, layout.handleAlignment), layout.baseAlignment));
    RenderShaderBindingGroupInfo* infos[] = {&info.groups.rayGen, &info.groups.miss, &info.groups.hitGroup,
                                             &info.groups.callable};
    std::uint64_t total = 0;
    for (int group = 0; group < 4; ++group) {
        const std::uint32_t count = lists[group]->pipelineProgramsCount;
        if (count == 0) {
            *infos[group] = {};
            continue;
        }
        infos[group]->offset = total;
        infos[group]->stride = stride;
        infos[group]->size = std::uint64_t(stride) * count;
        infos[group]->startIndex = 0;
        total += infos[group]->size;
    }
    info.tableBufferData.assign(roundBuildSize(total), 0);
    for (int group = 0; group < 4; ++group) {
        for (std::uint32_t i = 0; i < lists[group]->pipelineProgramsCount; ++i) {
            const std::uint32_t program = lists[group]->pipelinePrograms[i];
            std::memcpy(info.tableBufferData.data() + infos[group]->offset + std::uint64_t(i) * stride,
                        handles.data() + std::uint64_t(program) * layout.handleSize, layout.handleSize);
        }
    }
    return true;
}

} // namespace ferrin
