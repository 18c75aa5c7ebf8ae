// The control console's draw-distance word, "dd". Stand-in: it is not built yet, so it is not taken and
// the console answers it as unknown.
#pragma once

#include <istream>
#include <string>

namespace zanth::drawdist {

// Offered a console word that the console's own words did not take, with the rest of its line. True
// when the word is one of these (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

} // namespace zanth::drawdist
