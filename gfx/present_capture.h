// The host's capture callback: each frame the present thread reads back is offered to the latency
// measurement, measured for a pending "edges" request, and, when --dump-dir asks for it, handed to the
// capture queue as a present dump, with the console's own image beside it under --present-pair.
#pragma once

#include "gfx/capture_edges.h"
#include "gfx/capture_queue.h"
#include "lumara/frame/present_queue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zanth::capture {

// The file names of the dumps.
std::string present_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height);
std::string native_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height);
std::string edges_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height);

// `pitch`-byte rows of B, G, R, A pixels as RGBA pixels, alpha 255.
void convert_capture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                     std::vector<std::uint32_t>& out);

// Whether the console's shown image (pixel size code 2 or 3, 64 to 1024 wide, 1 to 1024 high) can be
// dumped beside a present.
bool native_pair_fits(std::uint8_t pixel_size, std::uint32_t width, std::uint32_t height);

// The console's "pcap": the folder its captures go to (empty: --dump-dir's) and every how many presents
// one is written (0: --present-dump-every decides). Any thread.
void set_console_folder(const std::filesystem::path& folder);
std::filesystem::path console_folder();
extern std::atomic<std::int32_t> console_every;

struct CaptureOptions {
    std::filesystem::path dump_dir; // empty: the present dumps are off
    std::int32_t dump_every = 0;
    bool pair = false;
};

class PresentCapture {
public:
    using Enqueue = std::function<void(Job job)>;

    // Captures of `queue`; the jobs go to `enqueue` (the process's capture queue in the program).
    PresentCapture(Lumara::PresentQueue& queue, CaptureOptions options, Enqueue enqueue);

    // The present thread's callback.
    void on_capture(const Lumara::PresentQueue::Capture& capture);
    // The graphics thread's share of an "edges" request: while one is pending, every present is
    // captured; the interval in force before comes back with the reply.
    void force_while_edges_pending();

private:
    void measure_edges(const Lumara::PresentQueue::Capture& capture, std::atomic<int>& countdown);
    void restore_interval();
    std::vector<std::uint32_t> rgba(const Lumara::PresentQueue::Capture& capture) const;

    Lumara::PresentQueue& queue_;
    const CaptureOptions options_;
    const Enqueue enqueue_;
    EdgesMeasurement edges_; // the present thread's

    std::mutex forcing_mutex_;
    bool forced_ = false;
    std::int32_t saved_interval_ = 0;
};

} // namespace zanth::capture
