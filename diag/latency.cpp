/*
 * Runs one latency measurement at a time as a state machine shared by three callers. A console
 * command saves the capture settings, asks for small captures and enters state 1; the captures
 * then learn the resting picture and move to state 2; controller reads press the buttons, stamp
 * the first pressed read and move to state 3. From that first read on, captures are compared with
 * the resting picture until one differs or the countdown runs out, and finish() restores the
 * settings and answers. The mutex guards the whole measurement, while the queue pointer is atomic
 * and is read without it in places.
 */
#include "diag/latency.h"

#include "diag/ctl_arguments.h"
#include "diag/ctl_reply.h"
#include "host/buttons.h"
#include "host/console_count.h"
#include "host/frame_time.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/frame/present_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zanth::latency {

namespace {

constexpr std::uint32_t capture_width = 320;
constexpr std::uint32_t capture_height = 240;
// With 240 rows, 7 rows of movement are 0.029 and do not count, while 8 rows are 0.033 and do.
constexpr double least_move = 0.03; // of the height

} // namespace

Latency::Latency(Sources sources) : sources_(std::move(sources)) {}

void Latency::set_queue(Lumara::PresentQueue* queue) {
    queue_.exchange(queue);
}

bool Latency::handle_command(const std::string& word, std::istream& args) {
    if (word != "latency" && word != "latency_image") return false;
    Lumara::PresentQueue* queue = queue_.load();
    std::string button_text;
    std::string hold_text;
    std::string threshold_text;
    args >> button_text >> hold_text >> threshold_text;
    // Each number is read as the console reads numbers, up to the first other character ("3x" is 3).
    const std::optional<std::int64_t> hold = hold_text.empty() ? 3 : leading_count(hold_text);
    const std::optional<float> threshold = threshold_text.empty() ? 12.0f : ctl::parse_float(threshold_text);
    // The range check comes before the cast to int below, so a huge hold is refused instead of
    // being cut to some other number.
    const bool good = !button_text.empty() && hold && *hold >= INT32_MIN && *hold <= INT32_MAX && threshold;
    if (queue == nullptr || !good) {
        sources_.reply("err latency usage: latency BUTTONS [HOLD [THRESHOLD]] (after the renderer is up)");
        return true;
    }
    std::lock_guard lock(lock_);
    // A second start would save the small capture size as the settings to restore, and the
    // renderer's own would be lost.
    if (m_.state != 0) {
        sources_.reply("err latency already running");
        return true;
    }
    float stick_x = 0.0f, stick_y = 0.0f;
    // Starts from the defaults, which also refills both countdowns and clears the baselines and
    // noise of the last run.
    m_ = Measurement{};
    m_.cursor_mode = word == "latency";
    m_.buttons = static_cast<std::uint16_t>(parse_buttons(button_text, stick_x, stick_y));
    m_.hold = std::max(1, static_cast<int>(*hold));
    m_.threshold = *threshold;
    // The settings must be read before the stores below replace them. From here on there is no
    // answer yet: finish() sends it when the measurement ends.
    m_.saved_interval = queue->captureInterval.load();
    m_.saved_width = queue->captureWidth.load();
    m_.saved_height = queue->captureHeight.load();
    queue->captureWidth.store(capture_width);
    queue->captureHeight.store(capture_height);
    queue->captureInterval.store(1);
    m_.state = 1;
    return true;
}

void Latency::on_input_poll(std::uint16_t& buttons) {
    std::lock_guard lock(lock_);
    if (m_.state != 2) return;
    // Only the first pressed read sets the zero point of the time, frame and present counts. Later
    // reads of the same hold leave it alone.
    if (m_.press_count == 0) {
        m_.press_ns = sources_.now_ns();
        m_.frames_at_press = sources_.frames();
        Lumara::PresentQueue* queue = queue_.load();
        m_.composited_at_press = queue != nullptr ? queue->captureCounter.load() : 0;
        m_.press_started = true;
    }
    // Adds the buttons to those already down, so other presses stay. With a hold of 3, reads one
    // to three carry them, and the third also moves to state 3.
    if (m_.press_count < m_.hold) buttons |= m_.buttons;
    if (++m_.press_count >= m_.hold) m_.state = 3;
}

bool Latency::on_present_capture(const Image& image, std::uint64_t composited) {
    std::lock_guard lock(lock_);
    if (m_.state == 0) return false;
    // The image functions index the pixels without checks of their own, so a bad capture ends the
    // run here, before they are called.
    if (!image.valid()) {
        finish(ctl::format("err latency bad capture %ux%u (row stride %u)", image.width, image.height, image.stride));
        return true;
    }
    if (m_.cursor_mode) {
        cursor_capture(image, composited);
    } else {
        image_capture(image, composited);
    }
    return true;
}

// Clearing press_started lets the captures that arrive before the game's next read go on
// refreshing the baseline instead of being compared.
void Latency::begin_pressing() {
    m_.state = 2;
    m_.press_count = 0;
    m_.press_started = false;
}

double Latency::ms_since_press() const {
    // Converting before the subtraction gives a small negative time rather than a wrapped huge one
    // if the clock reads below the press stamp.
    return (static_cast<double>(sources_.now_ns()) - static_cast<double>(m_.press_ns)) / 1e6;
}

void Latency::cursor_capture(const Image& image, std::uint64_t composited) {
    const double row = find_cursor(image);
    if (m_.state != 1 && m_.press_started) {
        // A cursor that is not found (-1) counts as not moved, so a blinking or hidden bar cannot
        // end the run as a success.
        const bool moved = row >= 0.0 && std::fabs(row - m_.cursor_baseline) > least_move;
        // The countdown starts at 240 and drops once per unmoved capture: 239 of them return here
        // and the 240th falls through to the error.
        if (!moved && m_.timeout_countdown-- > 1) return;
        const double ms = ms_since_press();
        if (moved) {
            // The + 1 turns the 0-based index into a count: with the counter at 100 on the press,
            // a change seen in frame 102 gives presents=3.
            finish(ctl::format("ok latency ms=%.1f presents=%llu frames=%llu mode=cursor from=%.3f to=%.3f", ms,
                               static_cast<unsigned long long>(composited - m_.composited_at_press + 1),
                               static_cast<unsigned long long>(sources_.frames() - m_.frames_at_press),
                               m_.cursor_baseline, row));
        } else {
            finish(ctl::format("err latency cursor did not move within %.0f ms (at %.3f)", ms, m_.cursor_baseline));
        }
        return;
    }
    // Keeps the last row that was seen, so a capture without the cursor does not erase it.
    if (row >= 0.0) m_.cursor_baseline = row;
    if (m_.state != 1) return;
    // The first capture reads 6 and the sixth reads 1, which starts the press if a cursor has been
    // seen by then. Otherwise the count runs on below zero, and the 127th capture, reading -120,
    // gives up.
    const int countdown = m_.baseline_countdown--;
    if (countdown <= 1 && m_.cursor_baseline >= 0.0) {
        begin_pressing();
    } else if (countdown < -119) {
        finish("err latency no menu cursor (gold highlight) on screen");
    }
}

void Latency::image_capture(const Image& image, std::uint64_t composited) {
    std::vector<double> grid = luma_grid(image);
    if (m_.state == 1) {
        // The first capture has nothing to compare with, so six learning captures give five
        // differences, and the largest becomes the noise.
        if (!m_.baseline_grid.empty()) m_.noise = std::max(m_.noise, max_difference(grid, m_.baseline_grid));
        m_.baseline_grid = std::move(grid);
        if (m_.baseline_countdown-- < 2) begin_pressing();
        return;
    }
    // The press has not been read yet: follow the picture, but leave the noise as learned.
    if (!m_.press_started) {
        m_.baseline_grid = std::move(grid);
        return;
    }
    // The baseline stays fixed from the first pressed read on, so a slow fade adds up until it
    // passes the limit.
    const double distance = max_difference(grid, m_.baseline_grid);
    // A noise of 5 raises the limit to 15, while with a noise of 2 the default threshold of 12
    // stands.
    const double limit = std::max(3.0 * m_.noise, m_.threshold);
    const bool changed = distance > limit;
    if (!changed && m_.timeout_countdown-- > 1) return;
    const double ms = ms_since_press();
    if (changed) {
        finish(ctl::format("ok latency ms=%.1f presents=%llu frames=%llu dist=%.1f noise=%.1f threshold=%.1f", ms,
                           static_cast<unsigned long long>(composited - m_.composited_at_press + 1),
                           static_cast<unsigned long long>(sources_.frames() - m_.frames_at_press), distance,
                           m_.noise, limit));
    } else {
        finish(ctl::format("err latency no change within %.0f ms (noise %.1f, threshold %.1f)", ms, m_.noise, limit));
    }
}

// Runs with lock_ held by on_present_capture(), so the reply must not call back into this object:
// the mutex is not recursive.
void Latency::finish(const std::string& text) {
    m_.state = 0;
    if (Lumara::PresentQueue* queue = queue_.load()) {
        queue->captureInterval.store(m_.saved_interval);
        queue->captureWidth.store(m_.saved_width);
        queue->captureHeight.store(m_.saved_height);
    }
    sources_.reply(text);
}

namespace {

// Never destroyed: the present thread and the guest threads may still call in while the process ends.
Latency& measurement() {
    static Latency& latency =
        *new Latency(Sources{&ftime::now_ns, [] { return stats().game_frames.load(); }, &ctl::reply_string});
    return latency;
}

} // namespace

bool handle_command(const std::string& word, std::istream& args) {
    return measurement().handle_command(word, args);
}

void on_input_poll(std::uint16_t& buttons) {
    measurement().on_input_poll(buttons);
}

// Keeps a bare pointer to a queue that the application holds, so null has to be set before that
// queue goes away. With null, new measurements are refused.
void set_application(Lumara::Application* application) {
    measurement().set_queue(application != nullptr ? application->presentQueue.get() : nullptr);
}

bool on_present_capture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t pitch, std::uint64_t frame) {
    return measurement().on_present_capture(Image{pixels, width, height, pitch}, frame);
}

} // namespace zanth::latency
