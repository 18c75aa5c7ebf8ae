// Lowers the module-level OpSpecConstantOp instructions of a SPIR-V module, which glslang emits for
// expressions over specialisation constants, into the ordinary instructions they stand for, so
// that the run-time specialisation optimiser, which does not take OpSpecConstantOp, can fold them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zanth::spirv_lower {

// Writes `module` with every OpSpecConstantOp replaced by its instruction, placed at the start of
// the first block of each function that uses it (directly or through another one), after the
// block's variables. Each copy gets a new result ID and the bound grows to match; names of the
// lowered results are dropped, their decorations follow every copy. False with `error` set when
// the module cannot be read or a result is used outside a function, where no block can hold it.
bool lowerSpecConstantOps(std::span<const uint32_t> module, std::vector<uint32_t>& lowered,
                          std::string& error);

} // namespace zanth::spirv_lower
