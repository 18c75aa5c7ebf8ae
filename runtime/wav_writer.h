// Recording of the game's audio into a 16-bit stereo PCM WAV file. The header is valid from the
// start; its sizes are brought up to date when the recording is finished.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace zanth::audio {

inline constexpr std::size_t wav_header_size = 44;
// The largest data size, in whole frames, for which the RIFF size (data size + 36) still fits its
// 32-bit field.
inline constexpr std::uint64_t wav_max_data_bytes = 0xFFFF'FFD8u;
inline constexpr std::uint32_t wav_default_rate = 22050;

// The 44-byte header for `frames` stereo 16-bit frames at `rate`; the data size stops at the limit.
std::array<std::uint8_t, wav_header_size> wav_header(std::uint32_t rate, std::uint64_t frames);

class WavWriter {
public:
    // `max_frames` bounds the recording; the default is what the header can describe.
    explicit WavWriter(std::uint64_t max_frames = wav_max_data_bytes / 4) : max_frames_(max_frames) {}
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file and writes a header for 22,050 Hz and no frames. False when it cannot. A
    // recording still open is finished first.
    bool open(const std::filesystem::path& path);
    bool is_open() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // 0 until fixed. Fixed by the caller before the first frame, or at the first frame.
    std::uint32_t rate() const { return rate_; }
    void set_rate(std::uint32_t rate) { rate_ = rate; }
    std::uint64_t frames() const { return frames_; }

    // Appends interleaved L, R frames as little-endian 16-bit values. Once the limit is reached or a
    // write fails, recording stops with one line on standard error; the file stays complete.
    void append(const std::int16_t* samples, std::size_t frames);

    // Rewrites the header with the rate (22,050 Hz when none was fixed) and the frames written, and
    // closes the file.
    void finish();

private:
    std::uint64_t max_frames_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    bool stopped_ = false;
    std::vector<std::uint8_t> bytes_;
};

} // namespace zanth::audio
