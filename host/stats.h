// Run statistics: process-wide 64-bit counters that any thread adds to and that the
// status lines, the control console and crash reports print.
#pragma once

#include <atomic>
#include <cstdint>

namespace zanth {

struct Stats {
    using Counter = std::atomic<uint64_t>;

    // Renderer context.
    Counter dummy{0};
    Counter gfx_tasks{0};
    Counter game_frames{0}; // video-interface origin changes
    Counter vi{0};          // screen updates: "presented=" and "vi/s" in the status lines
    Counter send_dl_us{0};
    Counter send_dl_max_us{0};
    Counter update_screen_us{0};
    Counter update_screen_max_us{0};
    Counter skipped_presents{0};
    Counter presented_total{0};
    Counter window_presents{0};
    Counter present_dumps{0};
    Counter dropped_captures{0};

    // RSP tasks and input.
    Counter audio_tasks{0};
    Counter unexpected_tasks{0};
    Counter ucode_errors{0};
    Counter input_reads{0};
    Counter input_active{0};

    // Boot hooks.
    Counter pio{0};
    Counter erz{0};
    Counter erz_errors{0};
    Counter erz_ns{0};
    Counter erz_ns_max{0};
    Counter raw_dma{0};
    Counter raw_dma_bytes{0};
    Counter dma_ns{0};
    Counter guest_mem_bytes{0};
    Counter pio_tail_fixes{0};

    // Audio output.
    Counter audio_frames{0};
    Counter nonsilent_buffers{0};
    Counter audio_peak{0};
    Counter ctl_audio_peak{0};
    Counter audio_sum_squares{0};
    Counter audio_samples{0};
    Counter audio_queued{0};
    Counter fifo_full{0};
    Counter underruns{0};
    Counter starved_frames{0};
    Counter edge_step{0};
    Counter edge_raw{0};
    Counter audio_stall_ms{0};   // control-console request, taken and cleared when used
    Counter audio_gap_frames{0}; // control-console request, taken and cleared when used

    // Written by the main loop every 0.1 s; the renderer skips presents while hidden.
    std::atomic<uint8_t> window_visible{1};
};

Stats& stats();

// Reads of port 0 that carried input (a button, or the stick off centre), read without a lock: the
// counter the host's get-input callback keeps as input_active.
inline Stats::Counter& input_nonzero_reads() {
    return stats().input_active;
}

// Raises `counter` to `value` when `value` is larger.
void raise_to(Stats::Counter& counter, uint64_t value);

} // namespace zanth
