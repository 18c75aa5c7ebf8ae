// Reading the words that follow a console command: a missing or unreadable number gives the
// caller's fallback, so a short command line never reads past what was typed. A whole number is read
// as every console count is (host/console_count.h).
#pragma once

#include <istream>
#include <string>

namespace zanth::gfx {

std::string next_word(std::istream& args);
double next_real(std::istream& args, double fallback);
long long next_integer(std::istream& args, long long fallback);

} // namespace zanth::gfx
