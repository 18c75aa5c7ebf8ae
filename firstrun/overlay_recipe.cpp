// Overlay recipe text: one directive per line.
#include "firstrun/overlay_recipe.h"

#include "firstrun/format_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <xxhash.h>

namespace zanth::firstrun {

namespace {

// The tokens are views into the line, so they last only as long as the recipe text does. "\r"
// counts as a blank, which lets files with CRLF line ends parse like any other.
std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> tokens;
    constexpr std::string_view space = " \t\r\v\f";
    size_t pos = 0;
    while ((pos = line.find_first_not_of(space, pos)) != std::string_view::npos) {
        size_t end = line.find_first_of(space, pos);
        if (end == std::string_view::npos) end = line.size();
        tokens.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

// A whole token as an unsigned number: decimal, hexadecimal after "0x"/"0X", octal
// after a leading 0. No sign, no spaces, nothing left over, no overflow.
std::optional<uint64_t> number_of(std::string_view token) {
    unsigned base = 10;
    if (token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        token.remove_prefix(2);
    } else if (token.size() > 1 && token[0] == '0') {
        base = 8;
        token.remove_prefix(1);
    }
    // A bare "0x" has lost its prefix and is empty here, so it is refused. A lone "0" skips both
    // prefix branches and is read as decimal zero.
    if (token.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : token) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Letters are decoded for every base, so this is what refuses "1f" in decimal and "08" in
        // octal.
        if (digit >= base) return std::nullopt;
        // Tests before multiplying, because the product itself could wrap. In decimal,
        // 1844674407370955161 may still take a final 5, which gives the largest 64-bit value, but
        // a final 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<uint32_t> u32_of(std::string_view token) {
    auto value = number_of(token);
    if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

bool is_name(std::string_view token) {
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The problem with one line, or empty when the line is good.
std::string parse_line(const std::vector<std::string_view>& t, OverlayRecipe& recipe) {
    // Needs at least one token; parse_overlay_recipe skips blank lines before calling.
    const std::string_view directive = t[0];
    const size_t args = t.size() - 1;
    if (directive == "vbase" || directive == "stride" || directive == "rom_xxh3") {
        std::optional<uint64_t> value = args == 1 ? number_of(t[1]) : std::nullopt;
        if (!value) return "expected one number";
        if (directive == "rom_xxh3") {
            recipe.rom_xxh3 = *value;
            return {};
        }
        // Only rom_xxh3 may use all 64 bits; the other two are stored in 32-bit fields and would
        // be cut short without this test. A repeated directive replaces the earlier value.
        if (*value > 0xFFFFFFFFu) return "number out of range";
        (directive == "vbase" ? recipe.vbase : recipe.stride) = static_cast<uint32_t>(*value);
        return {};
    }
    if (directive == "o") {
        if (args != 5 || !is_name(t[1]))
            return "expected: o <name> <code_rom> <size> <reloc_rom> <reloc_size>";
        if (t[1].size() > max_overlay_name)
            return format_text("name longer than %zu characters", max_overlay_name);
        auto code_rom = u32_of(t[2]), size = u32_of(t[3]), reloc_rom = u32_of(t[4]),
             reloc_size = u32_of(t[5]);
        if (!code_rom || !size || !reloc_rom || !reloc_size) return "bad number";
        recipe.overlays.push_back({std::string(t[1]), *code_rom, *size, *reloc_rom, *reloc_size, {}});
        return {};
    }
    if (directive == "f") {
        // A function line carries no overlay name: it belongs to the latest "o" line, so the order
        // of lines matters and back() needs an entry to exist.
        if (recipe.overlays.empty()) return "function before any overlay";
        std::optional<uint32_t> offset, size;
        if (args == 2 || args == 3) {
            offset = u32_of(t[1]);
            size = u32_of(t[2]);
        }
        // With a wrong argument count neither number was read, so this one test covers both a
        // malformed line and bad numbers.
        if (!offset || !size) return "expected: f <offset> <size> [<name>]";
        std::string name;
        if (args == 3) {
            if (!is_name(t[3])) return "bad function name";
            if (t[3].size() > max_overlay_name)
                return format_text("name longer than %zu characters", max_overlay_name);
            name = t[3];
        }
        recipe.overlays.back().functions.push_back({*offset, *size, std::move(name)});
        return {};
    }
    return "unknown directive";
}

// Gaps between functions are allowed, overlaps are not. After a function at 0x10 of size 0x20, the
// next may start at 0x30 but not at 0x2C. The ends are added in 64 bits so that a large offset
// plus size cannot wrap and pass as small.
bool functions_in_order(const OverlayEntry& overlay) {
    uint64_t previous_end = 0;
    for (const OverlayFunction& f : overlay.functions) {
        uint64_t end = uint64_t{f.offset} + f.size;
        if (f.size == 0 || f.offset % 4 != 0 || f.offset < previous_end || end > overlay.size) return false;
        previous_end = end;
    }
    return true;
}

} // namespace

// Works in two passes: each line is parsed by itself, then the function lists are checked once all
// overlays are complete. The recipe is reset at the start, but after a failure it keeps what was
// read up to then, so callers must go by the result.
bool parse_overlay_recipe(std::string_view text, OverlayRecipe& recipe, std::string& error) {
    recipe = OverlayRecipe{};
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a line break must empty the text here, or the loop would not end.
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        std::vector<std::string_view> tokens = tokens_of(line);
        // Skipped lines have already been counted, so the number in an error matches the file. "#"
        // starts a comment only as the first character of a line's first token; later in a line it
        // is an ordinary token.
        if (tokens.empty() || tokens[0].front() == '#') continue;
        std::string problem = parse_line(tokens, recipe);
        if (!problem.empty()) {
            error = format_text("overlay recipe line %d: %s", line_number, problem.c_str());
            return false;
        }
    }
    if (recipe.overlays.empty()) {
        error = "overlay recipe has no overlays";
        return false;
    }
    for (const OverlayEntry& overlay : recipe.overlays) {
        if (!functions_in_order(overlay)) {
            error =
                format_text("overlay recipe: function list of %s is not sorted, aligned and inside the blob",
                            overlay.name.c_str());
            return false;
        }
    }
    return true;
}

// Takes the lowest start and the highest end over code and relocations, in any order. Code at
// 0x1000 of size 0x200 with relocations at 0x1800 of size 0x40 gives [0x1000, 0x1840). When it
// returns false, start and end are left untouched.
bool OverlayRecipe::rom_span(uint32_t& start, uint32_t& end) const {
    if (overlays.empty()) return false;
    uint64_t low = UINT64_MAX, high = 0;
    for (const OverlayEntry& o : overlays) {
        low = std::min({low, uint64_t{o.code_rom}, uint64_t{o.reloc_rom}});
        high = std::max({high, uint64_t{o.code_rom} + o.size, uint64_t{o.reloc_rom} + o.reloc_size});
    }
    // The sums are 64-bit, so a region that runs past the 32-bit range is seen here instead of
    // wrapping to a small end.
    if (high > 0xFFFFFFFFu) return false;
    start = static_cast<uint32_t>(low);
    end = static_cast<uint32_t>(high);
    return true;
}

// Hashes the region as one run, so bytes lying between overlays count too and a change there
// alters the digest. A recipe without overlays fails with the same message as a short ROM.
bool OverlayRecipe::fingerprint(std::span<const uint8_t> rom, uint64_t& digest, std::string& error) const {
    uint32_t start = 0, end = 0;
    if (!rom_span(start, end) || rom.size() < end) {
        error = "the ROM file is too short for the front-end screens";
        return false;
    }
    digest = XXH3_64bits(rom.data() + start, end - start);
    return true;
}

} // namespace zanth::firstrun
