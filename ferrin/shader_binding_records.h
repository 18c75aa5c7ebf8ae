// The layout of a shader binding table that both back ends share: the ray-generation, miss,
// hit-group and callable records one group after another at one stride, in a zero-filled table of
// a multiple of 256 bytes. What a record holds is the back end's.
#pragma once

#include "ferrin/render_records.h"

#include <cstdint>
#include <functional>

namespace ferrin {

// Writes one record at `record` for the program index `program`.
using ShaderRecordWriter = std::function<void(std::uint8_t* record, std::uint32_t program)>;

// Lays the groups out at `stride` bytes per record (an empty group gets offset, size, stride and start
// index 0) and has writeRecord fill every record. False, with the info unchanged, when a program
// index is not below programCount.
bool layoutShaderBindingRecords(const RenderShaderBindingGroups& groups, std::uint32_t stride,
                                std::uint32_t programCount, const ShaderRecordWriter& writeRecord,
                                RenderShaderBindingTableInfo& info);

} // namespace ferrin
