/*
 * Breaks text into display lines by cutting it at "\n" and then filling each source line word by
 * word. Widths are counted in UTF-8 characters while the cutting is done at byte offsets, so
 * prefix_bytes turns one into the other. wrap_text sets the lower limit on the width that
 * wrap_line relies on for its arithmetic.
 */
#include "firstrun/text_wrap.h"

#include "firstrun/bitmap_font.h"

#include <algorithm>

namespace zanth::ui {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Bytes of the first `count` characters of a UTF-8 text.
size_t prefix_bytes(std::string_view text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 to 0xBF continue a character, so stopping only at a lead byte does not cut
        // one in half.
        if (c < 0x80 || c > 0xBF) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return text.size();
}

void wrap_line(std::string_view line, int width, std::vector<std::string>& out) {
    size_t indent_size = 0;
    while (indent_size < line.size() && line[indent_size] == ' ') ++indent_size;
    std::string_view rest = line.substr(indent_size);
    if (std::all_of(rest.begin(), rest.end(), blank)) {
        // A blank source line still yields one empty line, which keeps paragraph gaps.
        out.emplace_back();
        return;
    }
    // A deep indent would leave no room for words; keep at least half the width for them.
    indent_size = std::min(indent_size, static_cast<size_t>(width / 2));
    const std::string indent(indent_size, ' ');
    // With a width of at least 8 and an indent of at most half of it, room is at least 4: width 8
    // and 10 leading spaces give indent 4 and room 4.
    const size_t room = static_cast<size_t>(width) - indent_size;
    const size_t w = static_cast<size_t>(width);

    std::string current = indent;
    size_t length = indent_size;
    bool has_word = false;
    auto end_line = [&] {
        out.push_back(current);
        current = indent;
        length = indent_size;
        has_word = false;
    };

    size_t pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && blank(rest[pos])) ++pos;
        if (pos >= rest.size()) break;
        size_t end = pos;
        while (end < rest.size() && !blank(rest[end])) ++end;
        std::string_view word = rest.substr(pos, end - pos);
        pos = end;

        size_t k = utf8_length(word);
        while (k > room) {
            size_t r = w - length - (has_word ? 1 : 0);
            // The first test covers the full line, where the unsigned subtraction above wraps
            // round. After other words, a long word starts on the same line only if more than 5
            // characters fit: width 20 after "abc" gives r = 20 - 3 - 1 = 16, so 16 characters go
            // here and the rest moves on.
            if (length + (has_word ? 1 : 0) >= w || r <= 5) {
                if (has_word) end_line();
                r = room;
            } else if (has_word) {
                current += ' ';
            }
            size_t bytes = prefix_bytes(word, r);
            current.append(word.substr(0, bytes));
            length += r;
            end_line();
            word = word.substr(bytes);
            k -= r;
        }
        if (k == 0) continue;
        if (!has_word) {
            current.append(word);
            length += k;
        } else if (length + 1 + k <= w) {
            current += ' ';
            current.append(word);
            length += 1 + k;
        } else {
            end_line();
            current.append(word);
            length += k;
        }
        has_word = true;
    }
    out.push_back(current);
}

} // namespace

std::vector<std::string> wrap_text(std::string_view text, int width) {
    width = std::max(width, 8);
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        wrap_line(line, width, lines);
        // Text that is empty or ends in "\n" gives a final empty line.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace zanth::ui
