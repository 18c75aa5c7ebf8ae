/*
 * Holds the console's shared helpers: replies, symbol lookup and elapsed time. Everything outside
 * goes through the environment given at construction.
 */
#include "diag/ctl_console.h"

#include <string>
#include <utility>

namespace zanth::ctl {

// `start_ns_` reads the clock from the member, as the parameter is already moved from; this relies
// on `environment_` being declared first.
Console::Console(Environment environment)
    : environment_(std::move(environment)), start_ns_(environment_.now_ns()) {}

void Console::reply(std::string_view text) const {
    environment_.write_line(text);
}

bool Console::lookup_symbol(std::string_view name, std::uint32_t& address) const {
    const GameSymbols* symbols = environment_.version() != nullptr ? environment_.symbols() : nullptr;
    return symbols != nullptr && find_game_symbol(*symbols, name, address);
}

SymbolLookup Console::symbol_lookup() const {
    // Captures `this`, so the lookup must not outlive the console.
    return [this](std::string_view name, std::uint32_t& address) { return lookup_symbol(name, address); };
}

double Console::seconds_since_start() const {
    return static_cast<double>(environment_.now_ns() - start_ns_) / 1e9;
}

void Console::bad_number(std::string_view word, std::string_view text) const {
    reply("err " + std::string(word) + " bad number: " + std::string(text));
}

std::string Console::edges_folder() const {
    std::lock_guard lock(lock_);
    return edges_folder_;
}

} // namespace zanth::ctl
