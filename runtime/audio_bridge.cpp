#include "runtime/audio_bridge.h"

#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/runtime_callbacks.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace drovik::audio {

namespace {

constexpr std::uint32_t start_frequency = 48000;
// Bytes counted as queued when the host cannot say.
constexpr std::uint64_t unknown_queued_bytes = 100;
// Share of a video frame's samples held back as lead.
constexpr float lead_factor = 0.5f;

std::atomic<std::uint32_t> current_frequency{start_frequency};
std::atomic<std::uint32_t> dropped_buffers{0};

} // namespace

void init() {
    set_frequency(start_frequency);
}

void set_frequency(std::uint32_t hz) {
    if (callbacks().set_frequency) callbacks().set_frequency(hz);
    current_frequency.store(hz, std::memory_order_relaxed);
}

std::uint32_t frequency() {
    return current_frequency.load(std::memory_order_relaxed);
}

void queue_buffer(std::uint8_t* rdram, std::uint32_t address, std::uint32_t size) {
    if (size < 2 || !callbacks().queue_samples) return;
    if (!vexil::guest_range_valid(address, size)) {
        // A few lines are enough to show the fault without flooding the log at 60 buffers a second.
        if (dropped_buffers.fetch_add(1, std::memory_order_relaxed) < 3) {
            std::fprintf(stderr,
                         "[zanth] audio: buffer 0x%08X of %u bytes lies outside guest memory; dropped\n",
                         address, size);
            std::fflush(stderr);
        }
        return;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(rdram + vexil::guest::offset(address));
    callbacks().queue_samples(samples, size / 2);
}

std::uint32_t get_remaining() {
    const auto& host = callbacks();
    const std::uint64_t bytes =
        host.get_frames_remaining ? 4 * std::uint64_t{host.get_frames_remaining()} : unknown_queued_bytes;
    const auto lead = static_cast<std::uint64_t>(static_cast<float>(frequency() / 60) * (2 * lead_factor));
    if (lead > bytes) return 0;
    const std::uint64_t remaining = bytes - lead;
    return remaining > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(remaining);
}

} // namespace drovik::audio
