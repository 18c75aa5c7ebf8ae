/*
 * Turns presented frames into image jobs and edge measurements. The present queue calls
 * `on_capture`, which offers the frame to the latency measurement, then to a pending edges
 * measurement, and then queues a dump when the present count is due; pixels are converted here and
 * the job goes to the enqueue function. Console settings are shared through an atomic and a locked
 * path, and override the launch options. While edges are pending the capture interval can be
 * forced to 1, and it is restored after the last frame.
 */
#include "gfx/present_capture.h"

#include "gfx/console_link.h"
#include "gfx/context_services.h"
#include "gfx/current_application.h"
#include "gfx/lumara_context.h"
#include "gfx/vi_frame.h"
#include "host/launch_options.h"
#include "lumara/app/application.h"
#include "lumara/frame/framebuffer_ram_copy.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace zanth::capture {

namespace {

// "PREFIX_%06llu_[native_]%ux%u.png".
std::string file_name(const char* prefix, const char* kind, std::uint64_t frame, std::uint32_t width,
                      std::uint32_t height) {
    // The longest name, with 20 frame digits and two 10-digit sizes, stays under 96 characters.
    // Frame 42 of a 320x240 native image gives "present_000042_native_320x240.png".
    char text[96];
    std::snprintf(text, sizeof text, "%s_%06llu_%s%ux%u.png", prefix, static_cast<unsigned long long>(frame), kind,
                  width, height);
    return text;
}

// The pending "edges" count; null while the console is off.
std::atomic<int>* edges_countdown() {
    const gfx::ConsoleLink* console = gfx::console_link();
    // Both callbacks are tested here because measure_edges later calls edges_folder without a test
    // of its own.
    if (console == nullptr || console->edges_countdown == nullptr || console->edges_folder == nullptr) return nullptr;
    return &console->edges_countdown();
}

} // namespace

std::string present_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height) {
    return file_name("present", "", frame, width, height);
}

std::string native_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height) {
    return file_name("present", "native_", frame, width, height);
}

std::string edges_file_name(std::uint64_t frame, std::uint32_t width, std::uint32_t height) {
    return file_name("edges", "", frame, width, height);
}

// Swaps blue and red and sets alpha to 255: bytes 10 20 30 40 become 30 20 10 255. `pitch` is the
// source's bytes per row and may exceed width times 4; the output has no such padding.
void convert_capture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                     std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(width) * height);
    std::uint32_t* to = out.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x, from += 4) {
            const std::uint8_t bytes[4] = {from[2], from[1], from[0], 255};
            std::memcpy(to++, bytes, sizeof bytes);
        }
    }
}

bool native_pair_fits(std::uint8_t pixel_size, std::uint32_t width, std::uint32_t height) {
    return (pixel_size == 2 || pixel_size == 3) && width >= 64 && width <= 1024 && height >= 1 && height <= 1024;
}

namespace {

std::mutex console_folder_lock;
std::filesystem::path console_folder_path;

} // namespace

// Zero or less leaves the interval to the launch options.
std::atomic<std::int32_t> console_every{0};

void set_console_folder(const std::filesystem::path& folder) {
    const std::lock_guard hold(console_folder_lock);
    console_folder_path = folder;
}

// Returns a copy, so the path stays usable after the lock is released and another thread sets a
// new one.
std::filesystem::path console_folder() {
    const std::lock_guard hold(console_folder_lock);
    return console_folder_path;
}

// The queue is held by reference and must outlive this object.
PresentCapture::PresentCapture(Lumara::PresentQueue& queue, CaptureOptions options, Enqueue enqueue)
    : queue_(queue), options_(std::move(options)), enqueue_(std::move(enqueue)) {}

std::vector<std::uint32_t> PresentCapture::rgba(const Lumara::PresentQueue::Capture& capture) const {
    std::vector<std::uint32_t> pixels;
    convert_capture(capture.pixels, capture.width, capture.height, capture.rowPitch, pixels);
    return pixels;
}

void PresentCapture::on_capture(const Lumara::PresentQueue::Capture& capture) {
    if (const auto latency = gfx::context_services().latency_capture) {
        // A true answer takes the frame, so neither edges nor dumps see it.
        if (latency(capture.pixels, capture.width, capture.height, capture.rowPitch, capture.presentCount)) return;
    }
    // An edges frame goes on to the dump check as well.
    if (std::atomic<int>* countdown = edges_countdown(); countdown != nullptr && countdown->load() > 0) {
        measure_edges(capture, *countdown);
    }
    const std::filesystem::path chosen = console_folder();
    const std::filesystem::path& folder = chosen.empty() ? options_.dump_dir : chosen;
    const std::int32_t console = console_every.load();
    const std::int32_t every = console > 0 ? console : options_.dump_every;
    // An interval below 1 is ruled out before the remainder, which would divide by zero. With 60,
    // presents 0, 60 and 120 are due.
    const bool due = !folder.empty() && every >= 1 && capture.presentCount % static_cast<std::uint64_t>(every) == 0;
    if (!due) return;

    Job job;
    job.frame = capture.presentCount;
    job.shown = capture.presentedToWindow;
    job.first.path = folder / present_file_name(capture.presentCount, capture.width, capture.height);
    job.first.width = capture.width;
    job.first.height = capture.height;
    job.first.pixels = rgba(capture);
    std::uint8_t* rdram = gfx::current_rdram.load();
    // Without a fitting native image the job still goes out with the first image alone. The pixel
    // size is a code here: 2 reaches convert_native as 2, and 3 as 4.
    if (options_.pair && rdram != nullptr &&
        native_pair_fits(capture.videoPixelSize, capture.videoWidth, capture.videoHeight)) {
        job.second.path =
            folder / native_file_name(capture.presentCount, capture.videoWidth, capture.videoHeight);
        job.second.width = capture.videoWidth;
        job.second.height = capture.videoHeight;
        // The renderer may be writing a later frame back into the same memory.
        std::lock_guard lock(Lumara::framebufferWriteBackMutex());
        convert_native(rdram, capture.framebufferAddress, capture.videoWidth, capture.videoHeight,
                       capture.videoPixelSize == 2 ? 2 : 4, job.second.pixels);
    }
    enqueue_(std::move(job));
}

void PresentCapture::measure_edges(const Lumara::PresentQueue::Capture& capture, std::atomic<int>& countdown) {
    edges_.add_frame(capture.pixels, capture.width, capture.height, capture.rowPitch);
    const std::string folder = gfx::console_link()->edges_folder();
    // The image count is checked before a final reply starts the next measurement afresh.
    const bool keep_image = !folder.empty() && edges_.take_image();
    // fetch_sub returns the count before the step, so a countdown of 3 ends on the third frame,
    // when it returns 1.
    if (countdown.fetch_sub(1) <= 1) {
        gfx::console_link()->reply(edges_.finish());
        // Done before the image is built, so a folder that cannot be converted does not leave the
        // interval at 1.
        restore_interval();
    }
    if (!keep_image) return;
    Job job;
    job.frame = capture.presentCount;
    job.shown = capture.presentedToWindow;
    try {
        job.first.path =
            platform::path_from_utf8(folder) / edges_file_name(capture.presentCount, capture.width, capture.height);
    } catch (const std::system_error&) {
        // Just the image is lost; the frame's measurement is already counted.
        return;
    }
    job.first.width = capture.width;
    job.first.height = capture.height;
    job.first.pixels = rgba(capture);
    enqueue_(std::move(job));
}

void PresentCapture::force_while_edges_pending() {
    const std::atomic<int>* countdown = edges_countdown();
    if (countdown == nullptr || countdown->load() <= 0) return;
    std::lock_guard lock(forcing_mutex_);
    // A second call would save the forced 1 as the interval to go back to.
    if (forced_) return;
    forced_ = true;
    saved_interval_ = queue_.captureInterval.exchange(1);
}

void PresentCapture::restore_interval() {
    std::lock_guard lock(forcing_mutex_);
    // A measurement that ended before the graphics thread forced its captures has nothing to restore.
    if (!forced_) return;
    forced_ = false;
    queue_.captureInterval.store(saved_interval_);
}

} // namespace zanth::capture

void ZanthLumaraContext::setup_present_capture() {
    Lumara::PresentQueue& queue = *application_->presentQueue;
    const zanth::LaunchOptions& options = zanth::launch_options();
    zanth::capture::CaptureOptions settings;
    settings.dump_dir = options.dump_dir;
    settings.dump_every = options.present_dump_every;
    settings.pair = options.present_pair;
    capture_ = std::make_shared<zanth::capture::PresentCapture>(queue, std::move(settings), &zanth::capture::enqueue);
    // The lambda holds its own shared pointer, so the capture object lives at least as long as the
    // callback does.
    queue.setCaptureCallback(
        [capture = capture_](const Lumara::PresentQueue::Capture& frame) { capture->on_capture(frame); });
}
