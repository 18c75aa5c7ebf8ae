// The game library's glue: binds the host's function table for the translated code and describes
// that code (sections, overlays, boot entry, audio entry) to the host in the library's descriptor.
#include "funcs.h"
#include "game_rsp.h"
#include "vexil/game_library.h"

#include <vector>

#ifndef ZANTH_CODE_CLASS
#error "the build names the code class, e.g. -DZANTH_CODE_CLASS=\"us11\""
#endif

extern "C" {
const vexil_host_table* vexil_host = nullptr;
// Set by the host before any translated code runs (through the descriptor's slot).
uint32_t* vexil_section_addresses = nullptr;
}

namespace {

vexil_library_descriptor descriptor;
// One ROM range per section, so that the host can count each section's functions.
std::vector<vexil_range_record> ranges;

} // namespace

const vexil_library_descriptor* zanth_game_init(const vexil_host_record* host) {
    // A host of another interface version or table size would call entries by the wrong positions:
    // the null result makes the loader refuse this library.
    if (host == nullptr || host->abi != VEXIL_GAME_LIBRARY_ABI || host->count != VEXIL_HOST_FUNCTION_COUNT ||
        host->functions == nullptr)
        return nullptr;
    vexil_host = host->functions;
    if (ranges.empty()) {
        for (uint64_t i = 0; i < vexil_section_count; ++i)
            ranges.push_back({0, 0, vexil_sections[i].size, vexil_sections[i].rom, 0});
    }
    descriptor = vexil_library_descriptor{VEXIL_GAME_LIBRARY_ABI,
                                          VEXIL_LIBRARY_DESCRIPTOR_SIZE,
                                          ZANTH_CODE_CLASS,
                                          vexil_sections,
                                          vexil_section_count,
                                          vexil_overlay_index,
                                          vexil_overlay_index_count,
                                          vexil_boot_entry,
                                          zanth_game_audio_entry,
                                          &vexil_section_addresses,
                                          ranges.empty() ? nullptr : ranges.data(),
                                          ranges.size()};
    return &descriptor;
}
