/*
 * Turns rides into text and back. read_file takes a file line by line: a header goes to
 * parse_v2_header or parse_v3_header and sets the version, which tells parse_read how many values
 * a data line has, so a header must come before the data. The first bad line ends the loop, and
 * the number of reads is checked against the header after the file is closed. write_file builds
 * the whole text in memory and hands it over in one piece. Nothing is kept between calls.
 */
#include "input/ride_file.h"

#include "gamedata/game_symbols.h"
#include "platform/files.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zanth::ride {

namespace {

// fgets takes at most 255 characters at a time; a longer line comes in pieces, and each piece is
// judged as a line of its own.
constexpr std::size_t line_buffer = 256;
constexpr std::string_view v1_prefix = "# zanth ride v1 ";
constexpr std::string_view v2_prefix = "# zanth ride v2 ";
constexpr std::string_view v3_prefix = "# zanth ride v3 ";
constexpr std::string_view any_version = "# zanth ride v";

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The pieces are views into `text`, so they last only as long as the caller's line buffer. A run
// of white space counts as one gap, so no piece is empty.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && blank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !blank(text[at])) ++at;
        if (at > start) out.push_back(text.substr(start, at - start));
    }
    return out;
}

bool starts_with(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

bool identifier(std::string_view text) {
    if (text.empty() || text.size() > 31) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Stricter than whole_number, which lets a plus sign through: "reads=+5" is refused here.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// std::from_chars takes neither a plus sign nor "0x", so both are cut off first. The whole text
// must be used up: "12a" fails, as do an empty text and a number too large for T.
template <typename T> bool whole_number(std::string_view text, T& value, int base = 10) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (base == 16 && (starts_with(text, "0x") || starts_with(text, "0X"))) text.remove_prefix(2);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

bool real(std::string_view text, float& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// "# zanth ride v2 GAME reads=N [start=run|course]"; false for a refused header.
bool parse_v2_header(std::string_view line, std::uint32_t& reads, bool& start_run) {
    // The caller has already matched the prefix, so the cut stays in range and the first word left
    // is the game.
    const std::vector<std::string_view> t = tokens(line.substr(v2_prefix.size()));
    if (t.size() < 2 || t.size() > 3 || t[0].size() > 31 || t[0] != game_id) return false;
    if (!starts_with(t[1], "reads=") || !all_digits(t[1].substr(6))) return false;
    std::uint64_t count = 0;
    // A count of 0 passes here; read_file still refuses such a file, for having no reads or for a
    // count that differs.
    if (!whole_number(t[1].substr(6), count) || count > max_reads) return false;
    reads = static_cast<std::uint32_t>(count);
    start_run = false;
    if (t.size() == 2) return true;
    if (!starts_with(t[2], "start=")) return false;
    const std::string_view start = t[2].substr(6);
    if (start != "run" && start != "course") return false;
    start_run = start == "run";
    return true;
}

// A run start needs the game's "gRunActive" word, which the game's address table does not name.
bool run_start_supported() {
    for (const GameSymbolName& entry : game_symbol_names)
        if (entry.name == "gRunActive") return true;
    return false;
}

} // namespace

// The eleven words have a fixed order, and the checks run from left to right, so the first failure
// decides the verdict: a line with both a wrong step and a wrong timing gives bad_step. `header`
// is filled only after the last check, so a refused line leaves it as it was.
V3Header parse_v3_header(std::string_view line, std::string_view game, RideHeader& header) {
    if (!starts_with(line, v3_prefix)) return V3Header::not_v3;
    const std::vector<std::string_view> t = tokens(line);
    if (t.size() != 11 || t[0] != "#" || t[1] != "zanth" || t[2] != "ride" || t[3] != "v3")
        return V3Header::malformed;
    if (!identifier(t[4])) return V3Header::malformed;
    if (t[4] != game) return V3Header::other_game;
    std::uint64_t reads = 0;
    if (!starts_with(t[5], "reads=") || !all_digits(t[5].substr(6)) || !whole_number(t[5].substr(6), reads) ||
        reads < 1 || reads > max_reads)
        return V3Header::bad_reads;
    if (!starts_with(t[6], "start=")) return V3Header::malformed;
    const std::string_view start = t[6].substr(6);
    if (start != "run" && start != "course") return V3Header::malformed;
    if (!starts_with(t[7], "version=") || !identifier(t[7].substr(8))) return V3Header::malformed;
    if (!starts_with(t[8], "code=") || !identifier(t[8].substr(5))) return V3Header::malformed;
    if (t[9] != "step=1/30") return V3Header::bad_step;
    if (t[10] != "timing=frame-time-v2") return V3Header::bad_timing;
    header.game = std::string(t[4]);
    header.version = std::string(t[7].substr(8));
    header.code = std::string(t[8].substr(5));
    header.reads = static_cast<std::uint32_t>(reads);
    header.start_run = start == "run";
    header.step_num = 1;
    header.step_den = 30;
    return V3Header::ok;
}

// In a version-2 file "8000 0.5 -1 1" gives buttons 0x8000, x 0.5, y -1 and a connected port. The
// same line fails for version 1, which takes exactly three values. `read` is set only when the
// whole line is good.
bool parse_read(std::string_view line, int version, ReadRecord& read) {
    const std::vector<std::string_view> t = tokens(line);
    const std::size_t values = version == 1 ? 3 : 4;
    if (t.size() != values) return false;
    std::uint64_t buttons = 0;
    float x = 0, y = 0;
    if (!whole_number(t[0], buttons, 16) || buttons > 0xFFFF || !real(t[1], x) || !real(t[2], y))
        return false;
    // std::from_chars also accepts "nan" and "inf". A NaN would pass the range test, since every
    // comparison with it is false, so the finite test is needed as well.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0f || std::fabs(y) > 1.0f) return false;
    int connected = 1;
    if (values == 4 && (!whole_number(t[3], connected) || (connected != 0 && connected != 1))) return false;
    read = {static_cast<std::uint16_t>(buttons), x, y, static_cast<std::uint8_t>(connected)};
    return true;
}

RideFile read_file(const std::string& path) {
    RideFile file;
    std::FILE* in = platform::open_file_utf8(path, "r");
    if (in == nullptr) {
        file.failure = "input-file";
        return file;
    }
    bool valid = true, header_seen = false;
    std::string failure;
    char buffer[line_buffer];
    while (valid && std::fgets(buffer, sizeof buffer, in) != nullptr) {
        const std::string_view line(buffer);
        if (starts_with(line, v3_prefix) || starts_with(line, v2_prefix)) {
            // A second header, or one after the first data line, is refused: reads already parsed
            // under one version can't be given another.
            if (header_seen || !file.reads.empty()) {
                valid = false;
                break;
            }
            header_seen = true;
            if (starts_with(line, v3_prefix)) {
                const V3Header verdict = parse_v3_header(line, game_id, file.header);
                // Only this verdict has a failure word of its own; the others end as "input-file".
                // A refused header clears `valid`, so the `continue` below leaves the loop.
                if (verdict == V3Header::bad_timing) failure = "step-unsupported-timing";
                valid = verdict == V3Header::ok;
                file.version = 3;
                file.header_reads = file.header.reads;
                file.start_run = file.header.start_run;
            } else {
                valid = parse_v2_header(line, file.header_reads, file.start_run);
                file.version = 2;
            }
            continue;
        }
        // A version-1 header counts as a comment: the version stays as it was and no read count is
        // expected.
        if (starts_with(line, v1_prefix)) continue;
        // Must stand before the "#" test below, or a header of an unknown version would be skipped
        // as a comment and its data read under the wrong rules.
        if (starts_with(line, any_version)) {
            valid = false;
            break;
        }
        // The "#" must be the line's first character. An empty line is no comment: it has no
        // values, so parse_read refuses it and the file with it.
        if (starts_with(line, "#")) continue;
        ReadRecord read;
        if (file.reads.size() >= max_reads || !parse_read(line, file.version, read)) {
            valid = false;
            break;
        }
        file.reads.push_back(read);
    }
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    // fgets returns null both at the end of the file and on an error, so ferror has to tell them
    // apart. The count catches a file cut short: "reads=3" with two data lines is refused.
    valid = valid && !read_error && !file.reads.empty() &&
            (!header_seen || file.reads.size() == file.header_reads);
    if (valid && file.start_run && !run_start_supported()) valid = false;
    if (!valid) {
        std::printf("[zanth] ride: invalid or empty input file %s\n", path.c_str());
        std::fflush(stdout);
        file.failure = failure.empty() ? "input-file" : failure;
        file.reads.clear();
        return file;
    }
    file.valid = true;
    return file;
}

bool write_file(const std::string& path, const std::vector<ReadRecord>& reads, bool step,
                const RideHeader& header, bool start_run, const std::string& reason) {
    std::string contents;
    char line[200];
    // The version-3 form has "start=run" built in, so `start_run` matters only to the version-2
    // form.
    if (step) {
        std::snprintf(
            line, sizeof line,
            "# zanth ride v3 %s reads=%zu start=run version=%s code=%s step=1/30 timing=frame-time-v2\n",
            std::string(game_id).c_str(), reads.size(), header.version.c_str(), header.code.c_str());
    } else {
        std::snprintf(line, sizeof line, "# zanth ride v2 %s reads=%zu start=%s\n",
                      std::string(game_id).c_str(), reads.size(), start_run ? "run" : "course");
    }
    contents += line;
    for (const ReadRecord& r : reads) {
        // Nine significant digits are enough to get the same float back, so playback sees the
        // recorded stick values exactly. Buttons 0x0010 with the stick at 0.5, -1 and a connected
        // port give "0010 0.5 -1 1".
        std::snprintf(line, sizeof line, "%04X %.9g %.9g %d\n", r.buttons, static_cast<double>(r.x),
                      static_cast<double>(r.y), r.connected);
        contents += line;
    }
    const platform::ReplaceOutcome outcome = platform::replace_file_through(path, path + ".tmp", contents);
    if (outcome.failed == platform::ReplaceOutcome::Step::write) {
        std::printf("[zanth] ride: can't write %s\n", path.c_str());
    } else if (outcome.failed != platform::ReplaceOutcome::Step::none) {
        std::printf("[zanth] ride: write failed for %s\n", path.c_str());
    } else {
        std::printf("[zanth] ride: recorded %zu reads to %s (%s)\n", reads.size(), path.c_str(),
                    reason.c_str());
    }
    std::fflush(stdout);
    return outcome.failed != platform::ReplaceOutcome::Step::none;
}

} // namespace zanth::ride
