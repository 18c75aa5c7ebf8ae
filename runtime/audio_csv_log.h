// The audio CSV log: one line per buffer the game queued, with the queue level it met, for studying
// dropouts and clicks after a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace zanth::audio {

inline constexpr const char* audio_csv_header =
    "t_ms,queued_before,frames,peak,first_l,last_l,underruns,starved_frames\n";

struct AudioCsvLine {
    std::int64_t now_ns = 0;
    double queued_before = 0.0;
    std::size_t frames = 0;
    std::uint64_t peak = 0;
    int first_l = 0;
    int last_l = 0;
    std::uint64_t underruns = 0;
    std::uint64_t starved_frames = 0;
};

class AudioCsvLog {
public:
    AudioCsvLog() = default;
    ~AudioCsvLog();
    AudioCsvLog(const AudioCsvLog&) = delete;
    AudioCsvLog& operator=(const AudioCsvLog&) = delete;

    // Creates the file and writes the header line. False, silently, when it cannot.
    bool open(const std::filesystem::path& path);
    bool is_open() const { return file_ != nullptr; }

    // Times are in milliseconds since the first line.
    void write(const AudioCsvLine& line);
    void close();

private:
    std::FILE* file_ = nullptr;
    bool first_line_ = true;
    std::int64_t t0_ns_ = 0;
};

} // namespace zanth::audio
