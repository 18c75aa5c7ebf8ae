/*
 * Lets the caller fill in the waiting calls of a finished module. Both setters end in
 * write_target, which overwrites the 64-bit target stored in the generated code.
 */
#include "translator/live/live_module_code.h"

#include <cstring>

namespace N64Vexil {

std::pair<uint16_t, uint32_t> LiveModuleCode::getReferenceSymbol(std::size_t i) const {
    const ReferenceCallSite& site = reference_calls.at(i);
    return {site.section_index, site.section_offset};
}

void LiveModuleCode::setReferenceSymbolTarget(std::size_t i, vexil_host_function_t target) {
    if (i < reference_calls.size()) write_target(reference_calls[i].call, target);
}

void LiveModuleCode::setImportTarget(uint64_t import_index, vexil_host_function_t target) {
    const auto [first, last] = import_calls.equal_range(import_index);
    for (auto site = first; site != last; ++site) write_target(site->second, target);
}

void LiveModuleCode::write_target(uintptr_t call, vexil_host_function_t target) const {
    const auto value = reinterpret_cast<uint64_t>(target);
    // `call` is an executable address, so the offset is taken off to reach the writable view:
    // 0x9000 with an offset of 0x4000 writes at 0x5000.
    std::memcpy(reinterpret_cast<void*>(call - executable_offset), &value, sizeof value);
}

} // namespace N64Vexil
