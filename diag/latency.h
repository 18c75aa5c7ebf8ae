// The input-latency measurement behind the console words "latency" (the game's gold menu cursor must
// move) and "latency_image" (the picture's coarse luma must change by more than its noise): it switches
// the renderer's present capture to small images of every composited frame, learns the resting picture,
// presses the buttons through the game's next controller reads, and answers with the time from the
// first pressed read to the first captured frame that shows the effect.
#pragma once

#include "diag/latency_image.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

namespace Lumara {
class Application;
class PresentQueue;
} // namespace Lumara

namespace zanth::latency {

struct Sources {
    std::function<std::uint64_t()> now_ns;
    std::function<std::uint64_t()> frames; // VI frames counted so far
    std::function<void(const std::string&)> reply;
};

class Latency {
public:
    explicit Latency(Sources sources);

    // The present queue whose captures the measurement watches; null until the renderer is up.
    void set_queue(Lumara::PresentQueue* queue);

    // False unless `word` is "latency" or "latency_image"; else starts a measurement or refuses.
    bool handle_command(const std::string& word, std::istream& args);
    // Every read of the first port while the console runs, after the console's own presses.
    void on_input_poll(std::uint16_t& buttons);
    // A captured frame with its 0-based composited index; true when a measurement was running.
    bool on_present_capture(const Image& image, std::uint64_t composited);

private:
    struct Measurement {
        int state = 0; // 0 idle, 1 learning, 2 pressing, 3 pressed and waiting
        bool cursor_mode = true;
        std::uint16_t buttons = 0;
        int hold = 3;
        double threshold = 12.0;
        int baseline_countdown = 6;
        int timeout_countdown = 240;
        double cursor_baseline = -1.0;
        std::vector<double> baseline_grid;
        double noise = 0.0;
        int press_count = 0;
        bool press_started = false;
        std::uint64_t press_ns = 0;
        std::uint64_t frames_at_press = 0;
        std::uint64_t composited_at_press = 0;
        std::int32_t saved_interval = 0;
        std::uint32_t saved_width = 0;
        std::uint32_t saved_height = 0;
    };

    void cursor_capture(const Image& image, std::uint64_t composited);
    void image_capture(const Image& image, std::uint64_t composited);
    // Back to idle with the capture settings restored, answering `text`.
    void finish(const std::string& text);
    void begin_pressing();
    double ms_since_press() const;

    const Sources sources_;
    std::atomic<Lumara::PresentQueue*> queue_{nullptr};
    std::mutex lock_; // the measurement
    Measurement m_;
};

// The program's measurement: its console words, its probe on the first port's reads and on the
// captured frames, and the renderer's application once it is set up.
bool handle_command(const std::string& word, std::istream& args);
void on_input_poll(std::uint16_t& buttons);
void set_application(Lumara::Application* application);
bool on_present_capture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t pitch, std::uint64_t frame);

} // namespace zanth::latency
