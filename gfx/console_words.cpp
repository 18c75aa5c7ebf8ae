/*
 * Takes a whole word off the stream before converting it, so an unreadable number is used up and
 * the next call reads the word after it.
 */
#include "gfx/console_words.h"

#include "host/console_count.h"

#include <cstdlib>

namespace zanth::gfx {

std::string next_word(std::istream& args) {
    std::string word;
    args >> word;
    return word;
}

double next_real(std::istream& args, double fallback) {
    const std::string word = next_word(args);
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // `end` stays at the start when no number was read; "2.5x" still gives 2.5.
    return end != word.c_str() ? value : fallback;
}

long long next_integer(std::istream& args, long long fallback) {
    return leading_count(next_word(args)).value_or(fallback);
}

} // namespace zanth::gfx
