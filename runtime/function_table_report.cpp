#include "runtime/function_table_report.h"

#include "gamedata/activation.h"

namespace zanth::ctl {

std::string function_table_report(const Payload* payload) {
    if (payload == nullptr || payload->ranges == nullptr || payload->range_count == 0) return "table=0";
    std::uint64_t funcs = 0;
    std::uint64_t with_code = 0;
    for (std::uint64_t r = 0; r < payload->range_count; ++r) {
        const RangeRecord& range = payload->ranges[r];
        const std::uint64_t end = std::uint64_t{range.rom_start} + range.rom_length;
        std::uint64_t sum = 0;
        for (std::uint64_t s = 0; payload->sections != nullptr && s < payload->section_count; ++s) {
            const SectionRecord& section = payload->sections[s];
            if (section.rom >= range.rom_start && section.rom < end) sum += section.function_count;
        }
        funcs += sum;
        if (sum != 0) ++with_code;
    }
    return "table=" + std::to_string(payload->range_count) + " with_code=" + std::to_string(with_code) +
           " funcs=" + std::to_string(funcs) + " seen=0 names=";
}

std::string report_function_tables() {
    const VersionInfo* version = active_version();
    return function_table_report(version != nullptr ? find_payload(version->code_class) : nullptr);
}

} // namespace zanth::ctl
