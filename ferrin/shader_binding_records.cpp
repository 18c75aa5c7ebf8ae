/*
 * Turns four lists of program indices into one byte table plus the offset, stride and size of each
 * group. It checks the indices first, then assigns offsets while adding up sizes, then allocates
 * the table and has the caller's writer fill it. The last pass finds each record through the
 * offsets of the second, so their order matters.
 */
#include "ferrin/shader_binding_records.h"

#include "ferrin/render_alignment.h"

#include <array>

namespace ferrin {

bool layoutShaderBindingRecords(const RenderShaderBindingGroups& groups, std::uint32_t stride,
                                std::uint32_t programCount, const ShaderRecordWriter& writeRecord,
                                RenderShaderBindingTableInfo& info) {
    const std::array<const RenderShaderBindingGroup*, 4> lists = {&groups.rayGen, &groups.miss,
                                                                  &groups.hitGroup, &groups.callable};
    // The indices are checked before the info is touched, which is what leaves it unchanged on
    // failure.
    for (const RenderShaderBindingGroup* list : lists) {
        for (std::uint32_t i = 0; i < list->pipelineProgramsCount; ++i) {
            if (list->pipelinePrograms[i] >= programCount) return false;
        }
    }

    const std::array<RenderShaderBindingGroupInfo*, 4> infos = {&info.groups.rayGen, &info.groups.miss,
                                                                &info.groups.hitGroup, &info.groups.callable};
    std::uint64_t total = 0;
    for (std::size_t group = 0; group < lists.size(); ++group) {
        const std::uint32_t count = lists[group]->pipelineProgramsCount;
        if (count == 0) {
            *infos[group] = {};
            continue;
        }
        // At stride 64 with counts 1, 2, 0 and 1, the filled groups start at 0, 64 and 192 and the
        // total is 256.
        infos[group]->offset = total;
        infos[group]->stride = stride;
        infos[group]->size = std::uint64_t(stride) * count;
        infos[group]->startIndex = 0;
        total += infos[group]->size;
    }
    info.tableBufferData.assign(roundBuildSize(total), 0);
    for (std::size_t group = 0; group < lists.size(); ++group) {
        for (std::uint32_t i = 0; i < lists[group]->pipelineProgramsCount; ++i) {
            writeRecord(info.tableBufferData.data() + infos[group]->offset + std::uint64_t(i) * stride,
                        lists[group]->pipelinePrograms[i]);
        }
    }
    return true;
}

} // namespace ferrin
