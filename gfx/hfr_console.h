// The control console's interpolation and HUD words: hud, split, projids, vpsplit, lumarafb, dltrace,
// pcapfence, pcap, hfrdbg, hfrcam and hfr. Stand-in: they are not built yet, so none is taken and the
// console answers them as unknown.
#pragma once

#include <istream>
#include <string>

namespace zanth::hfr {

// Offered a console word that the console's own words did not take, with the rest of its line. True
// when the word is one of these (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

} // namespace zanth::hfr
