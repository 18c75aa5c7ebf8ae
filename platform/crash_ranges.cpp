#include "platform/crash_ranges.h"

#include <algorithm>
#include <vector>

namespace zanth::crash {

namespace {

// Constant-initialised, so that a lookup from a signal handler never runs a guarded initialiser.
constinit std::vector<CodeRange> table;

} // namespace

void add_code_range(uint64_t host_address, uint32_t game_address) {
    table.push_back(CodeRange{host_address, game_address});
}

void sort_code_ranges() {
    std::stable_sort(table.begin(), table.end(),
                     [](const CodeRange& a, const CodeRange& b) { return a.host_address < b.host_address; });
}

uint32_t game_address_of(uint64_t host_address) {
    auto it = std::lower_bound(table.begin(), table.end(), host_address,
                               [](const CodeRange& r, uint64_t address) { return r.host_address < address; });
    if (it == table.end() || it->host_address != host_address) return 0;
    return it->game_address;
}

} // namespace zanth::crash
