// The lines of a sample program's output where a translation follows its own documented rule instead of
// the processor (as qemu-user shows it): division by zero and round-half-away. Every translated path
// (C and live) is held to the same rules.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace samples {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// Where the rules apply, the line a translation prints for qemu's `line`; nothing when the line must
// equal qemu's. `tie_index` counts the round-half-away lines of one output.
inline std::optional<std::string> rule_line(const std::string& qemu, std::size_t& tie_index) {
    const auto f = fields_of(qemu);
    if (f.size() == 7 && f[0] == "div0") {
        // Division by zero: quotient -1 (dividend >= 0) or 1, all ones unsigned; remainder the dividend.
        const auto a = static_cast<uint32_t>(std::stoul(f[1], nullptr, 16));
        const uint32_t lo = static_cast<int32_t>(a) < 0 ? 1 : 0xFFFFFFFF;
        return fmt::format("div0 {:08x} 00000000 {:08x} {:08x} ffffffff {:08x}", a, lo, a, a);
    }
    if (f.size() == 5 && f[0] == "ddiv0") {
        // qemu leaves the dividend in lo; the rule puts it in hi.
        const uint64_t a = std::stoull(f[1], nullptr, 16);
        const uint64_t lo = static_cast<int64_t>(a) < 0 ? 1 : ~uint64_t{0};
        return fmt::format("ddiv0 {:016x} {:016x} ffffffffffffffff {:016x}", lo, a, a);
    }
    if (f.size() == 2 && f[0] == "round_w_s_tie") {
        // Half-way cases round away from zero: 2.5, -2.5, 3.5.
        static const char* const away[] = {"00000003", "fffffffd", "00000004"};
        return fmt::format("round_w_s_tie {}", away[tie_index++ % 3]);
    }
    return std::nullopt;
}

// Checks a translation's output against qemu's line by line, under the rules; empty when they agree,
// else a description of the first difference.
inline std::string differences(const std::string& qemu_output, const std::string& translated_output) {
    const auto expected = lines_of(qemu_output);
    const auto actual = lines_of(translated_output);
    if (expected.empty()) return "qemu printed nothing";
    std::size_t tie_index = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i >= actual.size()) return fmt::format("line {} missing, qemu: {}", i, expected[i]);
        const std::optional<std::string> rule = rule_line(expected[i], tie_index);
        const std::string& wanted = rule ? *rule : expected[i];
        if (actual[i] != wanted)
            return fmt::format("line {}: {} where {} (qemu: {})", i, actual[i], wanted, expected[i]);
    }
    if (actual.size() > expected.size())
        return fmt::format("extra line {}: {}", expected.size(), actual[expected.size()]);
    return {};
}

} // namespace samples
