// The frame-time measurement behind the console word "ftime": between "ftime start" and "ftime stop
// [PATH]" a sampler thread stamps when the renderer composited and presented frames and when the game
// sent graphics tasks and unpacked or copied cartridge data, the host's timed operations leave spans,
// and the stop answers with frame rates, interval percentiles, histograms and hook timings, writing
// every stamp and span to PATH as "kind,seconds" CSV when one is given. "ftime shaders" answers with the
// shader cache's counts.
#pragma once

#include "diag/frame_time_sources.h"

#include <istream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zanth::ftime {

// The stamp lists, in seconds since the recording began.
struct Stamps {
    std::vector<double> presented;
    std::vector<double> composited;
    std::vector<double> game;
    std::vector<double> erz;
    std::vector<double> dma;
};

class FrameTime {
public:
    explicit FrameTime(Sources sources);
    // Ends a recording that still runs.
    ~FrameTime();
    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;

    // False unless `word` is "ftime"; else answers the sub-word.
    bool handle_command(const std::string& word, std::istream& args);

    // The sampler's body.
    void sampler_thread();

private:
    void start();
    void stop(const std::string& path);
    void shaders();
    std::string report(double seconds, const Stamps& stamps, const RunFigures& end) const;
    double since_start(std::uint64_t now_ns) const;

    const Sources sources_;
    std::mutex sample_lock_; // the stamp lists; the span lock is taken only inside it
    Stamps stamps_;
    std::thread sampler_;
    std::uint64_t t0_ns_ = 0;
    RunFigures start_figures_;
};

// The console's fallback for the program's measurement.
bool handle_command(const std::string& word, std::istream& args);

} // namespace zanth::ftime
