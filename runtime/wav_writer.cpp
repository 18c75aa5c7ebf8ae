/*
 * Writes a WAV recording in three steps: open() puts down a header for no frames, append() adds
 * sample data behind it, and finish() goes back to rewrite the header with the final rate and
 * count. open() clears the rate, so set_rate() has to follow it.
 */
#include "runtime/wav_writer.h"

#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace zanth::audio {

namespace {

// Storing byte by byte gives the little-endian order WAV needs whatever the host's own order is.
void put_u16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
    put_u16(at, static_cast<std::uint16_t>(value));
    put_u16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

std::array<std::uint8_t, wav_header_size> wav_header(std::uint32_t rate, std::uint64_t frames) {
    // Four bytes per frame: 1,024 frames give 4096. The cap keeps the addition of 36 below within
    // 32 bits.
    const auto data_size = static_cast<std::uint32_t>(std::min(frames * 4, wav_max_data_bytes));
    std::array<std::uint8_t, wav_header_size> header{};
    std::memcpy(&header[0], "RIFF", 4);
    put_u32(&header[4], data_size + 36);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    put_u32(&header[16], 16);
    put_u16(&header[20], 1); // PCM
    put_u16(&header[22], 2); // channels
    put_u32(&header[24], rate);
    put_u32(&header[28], rate * 4);
    put_u16(&header[32], 4); // bytes per frame
    put_u16(&header[34], 16);
    std::memcpy(&header[36], "data", 4);
    put_u32(&header[40], data_size);
    return header;
}

// Only closes the file; the header gets its final sizes from finish(), which has to run first.
WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::filesystem::path& path) {
    finish();
    file_ = platform::open_file(path, "wb");
    if (!file_) return false;
    path_ = path;
    rate_ = 0;
    frames_ = 0;
    stopped_ = false;
    const auto header = wav_header(wav_default_rate, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // Pushes the header out of the stdio buffer, so the file on disk is a valid empty WAV from
    // here on.
    std::fflush(file_);
    return true;
}

void WavWriter::append(const std::int16_t* samples, std::size_t frames) {
    if (!file_ || stopped_) return;
    // Can't wrap below zero, because each append adds at most the room that was left.
    const std::uint64_t room = max_frames_ - frames_;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(frames, room));
    bytes_.resize(kept * 4);
    for (std::size_t i = 0; i < kept * 2; ++i)
        put_u16(&bytes_[2 * i], static_cast<std::uint16_t>(samples[i]));
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
        stopped_ = true;
        std::fprintf(stderr, "[zanth] audio: writing %s failed; recording stopped\n",
                     platform::escaped_path(path_).c_str());
        std::fflush(stderr);
        // The frames of the failed write may be partly on disk; the header counts none of them.
        return;
    }
    // Counted only after the whole block was written, so the header never claims frames from a
    // failed write.
    frames_ += kept;
    // A call that exactly fills the limit doesn't stop the recording; the next one with frames
    // keeps 0 of them and ends up here.
    if (kept < frames) {
        stopped_ = true;
        std::fprintf(
            stderr, "[zanth] audio: %s reached the largest size a WAV file can describe; recording stopped\n",
            platform::escaped_path(path_).c_str());
        std::fflush(stderr);
    }
}

void WavWriter::finish() {
    if (!file_) return;
    const auto header = wav_header(rate_ ? rate_ : wav_default_rate, frames_);
    // The header has a fixed size, so writing it at offset 0 replaces the old one and leaves the
    // samples alone.
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        std::fprintf(stderr, "[zanth] audio: can't complete the header of %s\n",
                     platform::escaped_path(path_).c_str());
    }
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace zanth::audio
