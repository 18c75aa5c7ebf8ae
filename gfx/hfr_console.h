// The control console's interpolation, HUD and renderer words: hud, split, projids, vpsplit, gpumem, lumarafb, dltrace,
// pcapfence, pcap, hfrdbg, hfrcam and hfr. Other words are left to the console's next handlers (the ids
// words, then the frame-time and latency words). Folders given to "pcap" are used as given: the console
// is a local one on standard input, never reachable from elsewhere.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zanth::hfr {

// Offered a console word that the console's own words did not take, with the rest of its line. True
// when the word is one of these (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

// The items of "hfrdbg": runs of entries ((address << 2) | skipped << 1 | paired) whose address rises by
// 64 with the same letter, each " %06X", "x" and the run's length when longer than one, and S, P or U.
std::string debug_items(const std::vector<std::uint64_t>& entries);

// How long "pcapfence" waits for the renderer before it gives up.
inline constexpr int fence_timeout_ms = 10'000;

} // namespace zanth::hfr
