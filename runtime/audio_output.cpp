/*
 * Turns the game's buffers into host-order stereo samples and passes them to SDL's audio thread
 * through a ring, or only counts them against the clock when there is no device. Settings come
 * first, then a rate, which opens the device; after that the game's side appends frames and SDL's
 * callback drains them. The device, the files and the virtual level belong to device_mutex_, while
 * the ring is shared under ring_mutex_. The callback never takes device_mutex_, so closing the
 * device while holding it cannot deadlock.
 */
#include "runtime/audio_output.h"

#include "host/launch_options.h"
#include "host/settings.h"
#include "host/stats.h"
#include "platform/utf8.h"
#include "runtime/audio_playback.h"
#include "runtime/audio_volume.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace zanth::audio {

namespace {

// Longest stall and gap the control console may ask for.
constexpr std::uint64_t max_stall_ms = 1000;
constexpr std::uint64_t max_gap_frames = 256;

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

OutputSettings run_settings() {
    OutputSettings settings;
    settings.mute = launch_options().mute;
    settings.wav_path = launch_options().wav_path;
    const char* declick = std::getenv("ZANTH_AUDIO_DECLICK");
    settings.declick_off = declick && std::string_view(declick) == "0";
    const char* log = std::getenv("ZANTH_AUDIO_LOG");
    // An empty variable counts as unset, so no log is opened for it.
    if (log && *log) settings.csv_path = log;
    return settings;
}

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() {
    shutdown();
}

std::int64_t AudioOutput::now_ns() const {
    return settings_.clock_ns ? settings_.clock_ns() : steady_now_ns();
}

void AudioOutput::init(const OutputSettings& settings) {
    std::lock_guard device_lock(device_mutex_);
    settings_ = settings;
    // The flag keeps a second init from starting the subsystem again, since shutdown leaves it
    // just once.
    if (!settings_.mute && !sdl_audio_ok_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "[zanth] audio: SDL audio init failed: %s (muted)\n", SDL_GetError());
            std::fflush(stderr);
        } else {
            sdl_audio_ok_ = true;
        }
    }
    // A recording that cannot be opened is reported, and playback goes on without it.
    if (!settings_.wav_path.empty() && !wav_.open(settings_.wav_path)) {
        std::fprintf(stderr, "[zanth] audio: can't write %s\n",
                     platform::escaped_path(settings_.wav_path).c_str());
        std::fflush(stderr);
    }
    declick_off_ = settings_.declick_off;
    if (!settings_.csv_path.empty()) csv_.open(settings_.csv_path);
}

void AudioOutput::set_frequency(std::uint32_t rate) {
    std::lock_guard device_lock(device_mutex_);
    // Setting the same rate again keeps the device and the frames still queued. The stored rate
    // starts at 0, so the first real rate gets past this test.
    if (rate == frequency_) return;
    if (launch_options().verbose) std::printf("[zanth] audio set_frequency %u\n", rate);
    std::fflush(stdout);
    open_device(rate);
    // A WAV file has one rate for all its frames, so the rate may follow the game only until the
    // first frame is written.
    if (wav_.is_open() && wav_.frames() == 0) wav_.set_rate(rate);
}

void AudioOutput::close_device() {
    // SDL waits for a running callback here; the callback only needs the ring lock, which is free.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    // Zero means "no device" throughout this class, which is also what SDL returns when opening
    // fails.
    device_ = 0;
}

// The caller holds device_mutex_. The old device is closed before the ring is emptied, so its
// callback cannot play on into the new state, and frames queued at the old rate are discarded. The
// rate and the clock are set even when muted, because the virtual level drains by them.
void AudioOutput::open_device(std::uint32_t rate) {
    close_device();
    {
        std::lock_guard ring_lock(ring_mutex_);
        ring_.reset();
    }
    frequency_ = rate;
    virtual_level_ = 0.0;
    last_time_ = now_ns();
    if (settings_.mute || !sdl_audio_ok_) return;

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    // Asks for 512 frames per callback, about 10.7 ms at 48,000 Hz.
    wanted.samples = 512;
    wanted.callback = &device_callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // With no allowed changes (the last 0), SDL converts to the wanted format itself. The callback
    // can therefore count on 16-bit stereo, and `obtained` need not be read.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ != 0) {
        // SDL opens a device paused; callbacks start from here.
        SDL_PauseAudioDevice(device_, 0);
        const char* driver = SDL_GetCurrentAudioDriver();
        std::printf("[zanth] audio: SDL device %u at %u Hz stereo s16 (%s)\n", device_, rate,
                    driver ? driver : "");
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "[zanth] audio: SDL_OpenAudioDevice(%u Hz) failed: %s (muted)\n", rate,
                     SDL_GetError());
        std::fflush(stderr);
    }
}

// Drains the virtual queue by the time since the last call; the caller holds device_mutex_. At
// 48,000 Hz, 10 ms consume 480 frames: a level of 300 drops to 0 and counts one underrun and 180
// starved frames. If the level was already 0, only starved frames are added, so one long dropout
// is one underrun. Nothing is counted before the first buffer.
void AudioOutput::advance_virtual_level(std::int64_t now) {
    const double rate = frequency_ ? frequency_ : wav_default_rate;
    const double consumed = rate * static_cast<double>(now - last_time_) / 1e9;
    last_time_ = now;
    if (virtual_level_ < consumed && audio_started_) {
        if (virtual_level_ > 0.0) stats().underruns.fetch_add(1, std::memory_order_relaxed);
        stats().starved_frames.fetch_add(static_cast<std::uint64_t>(consumed - virtual_level_),
                                         std::memory_order_relaxed);
    }
    virtual_level_ = std::max(virtual_level_ - consumed, 0.0);
}

void AudioOutput::queue_samples(const std::int16_t* samples, std::size_t count) {
    // Exchanging with 0 makes a requested stall happen once. The sleep comes before the lock, so
    // other callers are not held up by it.
    const std::uint64_t stall = stats().audio_stall_ms.exchange(0);
    if (stall > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(stall, max_stall_ms)));

    std::lock_guard device_lock(device_mutex_);
    // A trailing odd value is ignored: a count of 5 gives 4 values in 2 frames.
    const std::size_t values = count & ~std::size_t{1};
    const std::size_t frames = count / 2;
    raw_.resize(values);
    scratch_.resize(values);
    const int weight = volume_weight(settings::volume());
    const auto* words = reinterpret_cast<const unsigned char*>(samples);
    std::uint64_t sum_squares = 0;
    std::uint64_t peak = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        std::uint32_t word;
        // Copying the word avoids alignment and aliasing trouble. A word of 0x1234FFFE gives left
        // 0x1234 and right -2.
        std::memcpy(&word, words + 4 * k, sizeof word);
        raw_[2 * k] = static_cast<std::int16_t>(word >> 16);
        raw_[2 * k + 1] = static_cast<std::int16_t>(word);
        const std::int16_t left = apply_weight(raw_[2 * k], weight);
        const std::int16_t right = apply_weight(raw_[2 * k + 1], weight);
        scratch_[2 * k] = left;
        scratch_[2 * k + 1] = right;
        // The largest square, of -32768, is 1,073,741,824 and still fits an int; the sum is
        // widened to 64 bits before adding.
        sum_squares += static_cast<std::uint64_t>(left * left) + static_cast<std::uint64_t>(right * right);
        peak = std::max<std::uint64_t>(
            {peak, static_cast<std::uint64_t>(std::abs(left)), static_cast<std::uint64_t>(std::abs(right))});
    }
    // These statistics describe the samples after volume, so the player's volume setting affects
    // them.
    Stats& counters = stats();
    counters.audio_frames.fetch_add(frames, std::memory_order_relaxed);
    if (peak > 64) counters.nonsilent_buffers.fetch_add(1, std::memory_order_relaxed);
    raise_to(counters.audio_peak, peak);
    raise_to(counters.ctl_audio_peak, peak);
    counters.audio_sum_squares.fetch_add(sum_squares, std::memory_order_relaxed);
    counters.audio_samples.fetch_add(values, std::memory_order_relaxed);

    const std::int64_t now = now_ns();
    double queued_before;
    if (device_ != 0) {
        std::lock_guard ring_lock(ring_mutex_);
        // The level is read under the same lock as the append, so the callback cannot drain frames
        // in between.
        queued_before = static_cast<double>(ring_.fill);
        // Marked before the frames land: the device may start them at once, and that start's edge
        // is counted only once the stream has started.
        audio_started_ = true;
        // The ring gets the samples before volume, because the callback applies it while playing.
        // A volume change thus reaches frames already queued, and volume is not applied twice.
        ring_.append(raw_.data(), frames);
    } else {
        // Elapsed time is drained before the new frames are added; otherwise they would hide a
        // dropout that came before them.
        advance_virtual_level(now);
        queued_before = virtual_level_;
        virtual_level_ += static_cast<double>(frames);
    }

    if (csv_.is_open()) {
        AudioCsvLine line;
        line.now_ns = now;
        line.queued_before = queued_before;
        line.frames = frames;
        line.peak = peak;
        // An empty buffer has no first or last sample, and its fields stay 0.
        if (values >= 2) {
            line.first_l = scratch_[0];
            line.last_l = scratch_[values - 2];
        }
        // Both counters are running totals, not amounts for this buffer.
        line.underruns = counters.underruns.load(std::memory_order_relaxed);
        line.starved_frames = counters.starved_frames.load(std::memory_order_relaxed);
        csv_.write(line);
    }

    // Without a device this is the first place the flag is set, after the drain above, so the wait
    // for the first buffer is not counted as starvation.
    audio_started_ = true;

    if (wav_.is_open()) {
        if (wav_.rate() == 0) wav_.set_rate(frequency_ ? frequency_ : wav_default_rate);
        // The recording gets the samples after volume.
        wav_.append(scratch_.data(), frames);
    }
}

std::uint64_t AudioOutput::frames_remaining() {
    std::lock_guard device_lock(device_mutex_);
    std::uint64_t frames;
    if (device_ == 0) {
        advance_virtual_level(now_ns());
        // The fraction of a frame is cut off here but stays in the virtual level.
        frames = static_cast<std::uint64_t>(virtual_level_);
    } else {
        std::lock_guard ring_lock(ring_mutex_);
        frames = ring_.fill;
    }
    stats().audio_queued.store(frames, std::memory_order_relaxed);
    return frames;
}

bool AudioOutput::device_open() {
    std::lock_guard device_lock(device_mutex_);
    return device_ != 0;
}

void AudioOutput::finish_recording() {
    std::lock_guard device_lock(device_mutex_);
    csv_.close();
    if (!wav_.is_open()) return;
    // A file that never got a rate takes the default, which also keeps the division below from
    // dividing by zero.
    const std::uint32_t rate = wav_.rate() ? wav_.rate() : wav_default_rate;
    wav_.set_rate(rate);
    const std::uint64_t frames = wav_.frames();
    wav_.finish();
    std::printf("[zanth] audio: wrote %llu frames (%.1f s at %u Hz) to %s\n",
                static_cast<unsigned long long>(frames), static_cast<double>(frames) / rate, rate,
                platform::escaped_path(wav_.path()).c_str());
    std::fflush(stdout);
}

void AudioOutput::shutdown() {
    std::lock_guard device_lock(device_mutex_);
    // The device goes first, so no callback runs while the rest is torn down.
    close_device();
    if (sdl_audio_ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_ok_ = false;
    csv_.close();
    wav_.finish();
    // With the rate back at 0, setting the earlier rate again opens a device instead of returning
    // early.
    frequency_ = 0;
    virtual_level_ = 0.0;
    audio_started_ = false;
    std::lock_guard ring_lock(ring_mutex_);
    ring_.reset();
}

// Runs on SDL's thread and must stay short; it takes only ring_mutex_, and only while frames are
// copied.
void AudioOutput::fill_stream(std::uint8_t* stream, int length) {
    const std::size_t frames = static_cast<std::size_t>(std::max(length, 0)) / 4;
    PlaybackOptions options;
    options.weight = volume_weight(settings::volume());
    options.declick_off = declick_off_;
    // A requested gap applies to one callback only and is capped at 256 frames.
    options.gap_frames =
        static_cast<std::size_t>(std::min(stats().audio_gap_frames.exchange(0), max_gap_frames));
    std::int16_t* out = reinterpret_cast<std::int16_t*>(stream);
    PlaybackResult result;
    {
        std::lock_guard ring_lock(ring_mutex_);
        result = play_frames(ring_, out, frames, options);
    }
    // Clears bytes beyond the last whole frame: a length of 10 holds 2 frames and leaves 2 bytes.
    std::memset(stream + 4 * frames, 0, static_cast<std::size_t>(std::max(length, 0)) - 4 * frames);
    // Silence before the first buffer is not a dropout and stays out of the statistics.
    if (!audio_started_) return;
    Stats& counters = stats();
    counters.underruns.fetch_add(result.stops, std::memory_order_relaxed);
    counters.starved_frames.fetch_add(result.starved, std::memory_order_relaxed);
    raise_to(counters.edge_step, static_cast<std::uint64_t>(result.jump));
    raise_to(counters.edge_raw, static_cast<std::uint64_t>(result.level));
}

AudioOutput& output() {
    // Built on first use; its destructor shuts the audio down at exit.
    static AudioOutput instance;
    return instance;
}

void init() {
    output().init(run_settings());
}

void set_frequency(std::uint32_t rate) {
    output().set_frequency(rate);
}

void queue_samples(const std::int16_t* samples, std::size_t count) {
    output().queue_samples(samples, count);
}

std::uint64_t frames_remaining() {
    return output().frames_remaining();
}

bool device_open() {
    return output().device_open();
}

void finish_recording() {
    output().finish_recording();
}

void device_callback(void* user_data, std::uint8_t* stream, int length) {
    static_cast<AudioOutput*>(user_data)->fill_stream(stream, length);
}

} // namespace zanth::audio
