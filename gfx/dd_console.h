// The control console's draw-distance word, "dd": the statistics, and sub-commands that change the mode
// or the factor, tighten the budget or feed the governor for tests, show and name world items, report
// the game's heap and write the digest file. Every answer is one reply line.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace zanth::drawdist {

// Offered a console word that the console's own words did not take, with the rest of its line. True
// when the word is "dd" (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

// Where the console finds guest memory: null until the game booted. The program registers it.
void set_memory_source(std::uint8_t* (*memory)());

} // namespace zanth::drawdist
