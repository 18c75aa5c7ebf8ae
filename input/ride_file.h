// Ride files: the text form of a ride, the port-0 controller reads of a run kept so that a later run can
// play them back read for read. A version-2 header ("# zanth ride v2 ...") or a version-3 header (step
// mode) may come before the data lines; a file without one is a version-1 file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::ride {

// One controller read as the game received it.
struct ReadRecord {
    std::uint16_t buttons = 0;
    float x = 0;
    float y = 0;
    std::uint8_t connected = 1; // the port reported a controller
};

// What a version-3 header carries.
struct RideHeader {
    std::string game;
    std::string version;
    std::string code;
    std::uint32_t reads = 0;
    bool start_run = true;
    std::uint32_t step_num = 1;
    std::uint32_t step_den = 30;
};

constexpr std::size_t max_reads = 1'000'000;
constexpr std::string_view game_id = "zanth1";

enum class V3Header { ok, not_v3, malformed, other_game, bad_reads, bad_step, bad_timing };

// The version-3 header rules, for a line that begins with "# zanth ride v3 ".
V3Header parse_v3_header(std::string_view line, std::string_view game, RideHeader& header);

// A data line: "%04X %.9g %.9g %d" (three values in a version-1 file, whose reads are connected), with
// nothing but white space after the last value.
bool parse_read(std::string_view line, int version, ReadRecord& read);

struct RideFile {
    bool valid = false;
    std::string failure; // "input-file" or "step-unsupported-timing" when not valid
    int version = 1;
    std::uint32_t header_reads = 0;
    bool start_run = false;
    RideHeader header; // version 3 only
    std::vector<ReadRecord> reads;
};

// Reads the ride at `path`. An invalid file is reported on standard output; an unopenable one is not.
RideFile read_file(const std::string& path);

// Writes the ride through a temporary file, so a failed write keeps the previous one, and reports it on
// standard output. True when the write failed.
bool write_file(const std::string& path, const std::vector<ReadRecord>& reads, bool step,
                const RideHeader& header, bool start_run, const std::string& reason);

} // namespace zanth::ride
