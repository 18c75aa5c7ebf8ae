// The host's audio output: plays the game's audio buffers on an SDL audio device at the game's rate,
// through the playback ring, at the player's volume; records them to a WAV file and a CSV log when
// asked; keeps the audio statistics. Without a device (--mute, or no device could be opened) it keeps
// a virtual queue level that drains in real time, so the game's pacing stays the same.
#pragma once

#include "runtime/audio_csv_log.h"
#include "runtime/audio_ring.h"
#include "runtime/wav_writer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace zanth::audio {

struct OutputSettings {
    bool mute = false;                    // no SDL audio at all
    std::filesystem::path wav_path;       // empty: no recording
    std::filesystem::path csv_path;       // empty: no log
    bool declick_off = false;             // start and stop the stream without fades
    std::int64_t (*clock_ns)() = nullptr; // null: the steady clock
};

// This run's settings: "--mute", "--wav", ZANTH_AUDIO_DECLICK ("0" switches the fades off) and
// ZANTH_AUDIO_LOG (the CSV log's path).
OutputSettings run_settings();

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts SDL's audio subsystem (unless muted) and opens the WAV file and the CSV log. No device
    // exists until the game sets its rate.
    void init(const OutputSettings& settings);

    // Reopens the device, with an empty ring, when the rate differs from the current one.
    void set_frequency(std::uint32_t rate);

    // `count` 16-bit values in guest memory: host-order 32-bit words, one stereo frame each, left in
    // the high half.
    void queue_samples(const std::int16_t* samples, std::size_t count);

    // Frames still queued; also kept in the statistics.
    std::uint64_t frames_remaining();

    bool device_open();

    // Closes the CSV log and completes the WAV file.
    void finish_recording();

    // Closes the device and leaves SDL's audio subsystem; the output is as before `init`.
    void shutdown();

    // SDL's audio thread: fills `length` bytes of signed 16-bit stereo.
    void fill_stream(std::uint8_t* stream, int length);

private:
    std::int64_t now_ns() const;
    void open_device(std::uint32_t rate);
    void close_device();
    void advance_virtual_level(std::int64_t now);

    std::mutex device_mutex_; // taken before ring_mutex_, never after it
    OutputSettings settings_;
    bool sdl_audio_ok_ = false;
    std::uint32_t device_ = 0;
    std::uint32_t frequency_ = 0;
    std::vector<std::int16_t> raw_;     // the last buffer, before volume
    std::vector<std::int16_t> scratch_; // the last buffer, after volume
    double virtual_level_ = 0.0;
    std::int64_t last_time_ = 0;
    WavWriter wav_;
    AudioCsvLog csv_;
    std::atomic<bool> declick_off_{false};
    std::atomic<bool> audio_started_{false}; // set by the first queued buffer, never cleared

    std::mutex ring_mutex_; // the only lock SDL's audio thread takes
    RingState ring_;
};

// The program's one audio output, and its entry points for the runtime and the main loop.
AudioOutput& output();
void init();
void set_frequency(std::uint32_t rate);
void queue_samples(const std::int16_t* samples, std::size_t count);
std::uint64_t frames_remaining();
bool device_open();
void finish_recording();

// SDL's audio callback; `user_data` is the AudioOutput.
void device_callback(void* user_data, std::uint8_t* stream, int length);

} // namespace zanth::audio
