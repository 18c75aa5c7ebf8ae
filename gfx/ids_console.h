// The control console's transform-identity words: "ids" (switches, match log, slow tasks, self-test),
// "idsscan", "idsstat", "idsdump" and "idscalls". File names given to them are written as given: the
// console is a local one on standard input, never reachable from elsewhere.
#pragma once

#include "gfx/ids_ring_capture.h"

#include <istream>
#include <string>

namespace zanth::ids {

// Offered a console word that the console's own words did not take, with the rest of its line. True
// when the word is one of these (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

// How long each ring capture of these words waits for the renderer's answer.
RingWait& console_ring_wait();

} // namespace zanth::ids
