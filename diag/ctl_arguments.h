// How the control console reads a command line: words separated by white space, numbers, rest-of-line
// paths and guest addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace zanth::ctl {

// A command line read word by word from its start.
class Arguments {
public:
    explicit Arguments(std::string_view line);

    // The next word, empty when none is left.
    std::string_view next();
    // Everything after the words read so far, leading white space skipped: a path, which may hold blanks.
    std::string_view rest();
    // The text after the words read so far, as it stands.
    std::string_view remaining() const { return line_.substr(at_); }

private:
    std::string_view line_;
    std::size_t at_ = 0;
};

// The whole text as a number with automatic base (decimal, "0x" hexadecimal, leading-zero octal); no
// sign, nothing after the digits, nothing out of range.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
std::optional<float> parse_float(std::string_view text);

// Looks a game symbol up by exact name.
using SymbolLookup = std::function<bool(std::string_view name, std::uint32_t& address)>;

enum class AddressRead {
    ok,
    unknown_name, // "@Name" that the lookup did not find
    unusable,     // not a number, or beyond 32 bits
};

// ADDR: a number with automatic base, or "@Name" (with "+OFFSET" when `offset_allowed`). A failed
// name never falls back to reading the text as a number.
AddressRead read_address(std::string_view text, bool offset_allowed, const SymbolLookup& lookup,
                         std::uint32_t& address);

} // namespace zanth::ctl
