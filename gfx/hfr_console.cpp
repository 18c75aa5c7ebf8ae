/*
 * Answers one control-console word per call: handle_command picks the handler, which reads its own
 * arguments from the rest of the line and sends a single "ok" or "err" line through reply.
 * Handlers that need the renderer take gfx::current_application, which hfr::begin_task sets, and
 * refuse while it is null. Figures are loaded from atomics or copied under the renderer's mutexes,
 * because the render threads keep running while the console reads.
 */
#include "gfx/hfr_console.h"

#include "ferrin/render_device.h"
#include "firstrun/format_text.h"
#include "gfx/console_reply.h"
#include "gfx/console_words.h"
#include "gfx/context_services.h"
#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "gfx/hfr_task.h"
#include "gfx/hud_anchoring.h"
#include "gfx/present_capture.h"
#include "gfx/projection_tags.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "lumara/app/application.h"
#include "lumara/frame/interpolation_stats.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/shared_frame_resources.h"
#include "lumara/frame/workload_queue.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace zanth::hfr {

namespace {

using ull = unsigned long long;
using gfx::next_integer;
using gfx::next_word;

using firstrun::format_text;

void reply(const std::string& text) {
    gfx::console_reply(text);
}

// "on" or "off" switches the byte; any other word leaves it. Returns the state after.
bool switch_word(std::istream& args, std::atomic<std::uint8_t>& flag) {
    const std::string word = next_word(args);
    if (word == "on") flag.store(1);
    if (word == "off") flag.store(0);
    return (flag.load() & 1) != 0;
}

// Passes the present HUD state back in, so that only the split half of the two flags changes. Any
// other word, or none, just reports.
void word_split(std::istream& args) {
    const std::string word = next_word(args);
    if (word == "on" || word == "off") hud::set_flags(hud::is_on(), word == "on");
    reply("ok split " + hud::split_stats());
}

// A token "ram=X" or "gpu=X" sets that switch to whether X is '1'; a token too short to hold X reads
// as 0 rather than past its end.
// The GPU memory the renderer holds, as the device's allocator counts it.
void word_gpumem() {
    Lumara::Application* application = gfx::current_application.load();
    if (application == nullptr || application->device == nullptr) {
        reply("err gpumem no renderer yet");
        return;
    }
    // Valid only once the application has a device, which is why both are tested above.
    Lumara::SharedFrameResources& shared = *application->sharedResources;
    std::uint64_t targets = 0;
    std::uint64_t target_bytes = 0;
    std::uint64_t extra_frames = 0;
    std::uint64_t extra_frame_bytes = 0;
    {
        // The workload and present threads use the targets under these.
        std::scoped_lock locks(shared.presentMutex, shared.targetsMutex);
        // The count covers the manager's own targets only, while target_bytes also includes the
        // extra frames' targets: 10 MB owned and 4 MB extra are reported as target_bytes 14 MB and
        // extra_frame_bytes 4 MB.
        targets = shared.renderTargetManager.ownedCount();
        for (const auto& target : shared.interpolationTargets) extra_frame_bytes += target->memoryBytes();
        target_bytes = shared.renderTargetManager.ownedBytes() + extra_frame_bytes;
        extra_frames = shared.interpolationTargets.size();
    }
    // The figures were copied out first, so the render threads are not held up by the formatting
    // and the reply. The allocator's total is read after the locks are released and can belong to
    // a slightly later moment than the target figures.
    reply(format_text("ok gpumem bytes=%llu targets=%llu extra_frame_targets=%llu target_bytes=%llu "
                      "extra_frame_bytes=%llu",
                      static_cast<ull>(application->device->allocatedMemoryBytes()), static_cast<ull>(targets),
                      static_cast<ull>(extra_frames), static_cast<ull>(target_bytes),
                      static_cast<ull>(extra_frame_bytes)));
}

void word_lumarafb(std::istream& args) {
    Lumara::Application* application = gfx::current_application.load();
    if (application == nullptr) {
        reply("err lumarafb no renderer yet");
        return;
    }
    Lumara::EmulatorConfiguration& config = application->emulatorConfig;
    // Tokens may come in any order, the last one for a switch wins, and unknown ones are passed
    // over. With no tokens the word only reports the two switches.
    for (std::string token; args >> token;) {
        if (token.size() < 4) continue;
        const bool on = token.size() >= 5 && token[4] == '1';
        if (token.compare(0, 4, "ram=") == 0) config.renderToRAM = on;
        if (token.compare(0, 4, "gpu=") == 0) config.copyWithGPU = on;
    }
    reply(format_text("ok lumarafb ram=%d gpu=%d", config.renderToRAM ? 1 : 0, config.copyWithGPU ? 1 : 0));
}

void word_dltrace(std::istream& args) {
    const long long n = next_integer(args, 1);
    // A count below 2, negative ones included, traces one task, and a huge one is capped so that
    // the narrowing cast cannot change its sign: 0 gives 1, 5 gives 5.
    const auto count = static_cast<std::int32_t>(n < 2 ? 1 : std::min<long long>(n, INT32_MAX));
    // Starts two past the present task count, so that a task already under way is not the first
    // one asked for: with 100 tasks counted, the reply names task 102.
    const auto start = static_cast<std::int32_t>(stats().gfx_tasks.load() + 2);
    if (const auto arm = gfx::context_services().arm_trace) arm(start, count);
    reply("ok dltrace task=" + std::to_string(start));
}

// Waits for the frame on screen to be the one the game holds: the present published last and the
// workload it shows. Both waits have a deadline, so a renderer that never gets there costs the
// console 10 s and a refusal; they run here, never on a thread that could outlive the queues.
void word_pcapfence() {
    Lumara::Application* application = gfx::current_application.load();
    const auto holding = gfx::context_services().ride_holding;
    // Without a hold the game could go on queueing frames, and the present picked as the last one
    // below would soon be out of date.
    if (application == nullptr || holding == nullptr || !holding()) {
        reply("err pcapfence needs an active ride hold");
        return;
    }
    Lumara::PresentQueue& presents = *application->presentQueue;
    Lumara::WorkloadQueue& workloads = *application->workloadQueue;
    const Lumara::Present& last = presents.slot(presents.previousWriteCursor());
    // The ids are copied because the slot belongs to a queue that reuses its slots; the waits need
    // goals that stay fixed.
    const std::uint64_t present = last.id, workload = last.workloadId;
    // One point in time serves both waits, so their times add up to at most the limit: if the
    // workload takes 7 s, the present has 3 s left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(fence_timeout_ms);
    // The workload is waited for first, since the present shows its result. If that wait fails,
    // the second is not started.
    if (!workloads.waitForWorkloadIdUntil(workload, deadline) || !presents.waitForPresentIdUntil(present, deadline)) {
        reply("err pcapfence timeout");
        return;
    }
    workloads.barrier();
    presents.barrier();
    reply(format_text("ok pcapfence workload=%llu present=%llu composited=%llu", static_cast<ull>(workload),
                 static_cast<ull>(present), static_cast<ull>(presents.framesPresented.load())));
}

void word_pcap(std::istream& args) {
    const long long read = next_integer(args, 0);
    // Clamped before the cast, so that 3000000000 becomes 2147483647 instead of a negative number
    // that would read as a stop.
    const auto every = static_cast<std::int32_t>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
    std::string folder;
    // Takes the whole rest of the line, so a folder name may contain spaces. Without one, the text
    // stays empty and the folder set earlier is kept.
    std::getline(args >> std::ws, folder);
    Lumara::Application* application = gfx::current_application.load();
    if (application == nullptr) {
        reply("err pcap no renderer yet");
        return;
    }
    if (!folder.empty()) {
        std::error_code error;
        // The error_code form reports failure without throwing, and a folder that already exists
        // is no error. It runs before the folder is stored, so a path that cannot be made leaves
        // the earlier one in use.
        std::filesystem::create_directories(folder, error);
        if (error) {
            reply("err pcap " + folder + ": " + error.message());
            return;
        }
        capture::set_console_folder(folder);
    }
    // A folder from an earlier "pcap" or from the launch options is enough. Stopping, with an
    // interval of 0 or less, needs none.
    const bool has_folder = !capture::console_folder().empty() || !launch_options().dump_dir.empty();
    if (every > 0 && !has_folder) {
        reply("err pcap no directory (pcap EVERY DIR or --dump-dir)");
        return;
    }
    Lumara::PresentQueue& presents = *application->presentQueue;
    // The capture code and the present queue each hold the interval and must be given the same
    // one. Negative values are stored as 0.
    capture::console_every.store(std::max(every, 0));
    presents.captureInterval.store(std::max(every, 0));
    reply(format_text("ok pcap every=%d composited=%llu", every, static_cast<ull>(presents.framesPresented.load())));
}

void word_hfrdbg() {
    Lumara::InterpolationStats& stats = Lumara::interpolationStats();
    // A handshake: the flag is raised here and counts as answered once it is lowered elsewhere.
    stats.captureRequest.store(true);
    // Polls 200 times at 10 ms, about 2 s at most, so that a renderer that draws nothing cannot
    // hang the console. After that the list is reported as it stands.
    for (int n = 0; n < 200 && stats.captureRequest.load(); ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::uint64_t> entries;
    {
        // The list is copied under its mutex and formatted after the release, so the renderer
        // waits only for the copy.
        const std::lock_guard hold(stats.captureMutex);
        entries = stats.captureList;
    }
    reply("ok hfrdbg n=" + std::to_string(entries.size()) + debug_items(entries));
}

void word_hfrcam() {
    // Entry 0 is the first projection load of a task, the one that camera cuts are judged by.
    // Until a camera has been published it prints position 0,0,0 and direction 0,0,1.
    const CameraEntry camera = published_camera(0);
    const auto d = [](float v) { return static_cast<double>(v); };
    reply(format_text("ok hfrcam cuts=%llu frames=%llu last_jump=%.2f last_angle=%.2f avg_step=%.2f cam=%.1f,%.1f,%.1f "
                 "dir=%.3f,%.3f,%.3f",
                 static_cast<ull>(camera_tracking.cuts.load()), static_cast<ull>(camera_tracking.comparisons.load()),
                 d(camera_tracking.last_jump.load()), d(camera_tracking.last_angle.load()),
                 d(camera_tracking.average_step.load()), d(camera.position[0]), d(camera.position[1]),
                 d(camera.position[2]), d(camera.direction[0]), d(camera.direction[1]), d(camera.direction[2])));
}

// Prints the counters as running totals and resets none, so it does not disturb render_stats_line,
// which reports differences. Each is loaded separately, so related figures can be a frame apart.
void word_hfr() {
    const Lumara::InterpolationStats& s = Lumara::interpolationStats();
    const auto n = [](const std::atomic<std::uint64_t>& counter) { return static_cast<ull>(counter.load()); };
    reply(format_text("ok hfr matched=%llu interpolating=%llu transforms=%llu paired=%llu skipped=%llu viewprojs=%llu "
                 "camera_paired=%llu rendered=%llu dropped=%llu workloads=%llu render_us=%llu refresh=%d",
                 n(s.matchedWorkloads), n(s.interpolatingWorkloads), n(s.worldTransforms), n(s.pairedWorldTransforms),
                 n(s.excludedTransforms), n(s.viewProjTransforms), n(s.pairedViewProjTransforms), n(s.renderedFrames),
                 n(s.droppedFrames), n(s.workloads), n(s.totalRenderMicroseconds), gfxopts::published_refresh.load()));
}

} // namespace

std::string debug_items(const std::vector<std::uint64_t>& entries) {
    // The skipped bit wins over the paired one: low bits 3 and 2 both give S, 1 gives P and 0
    // gives U.
    const auto letter = [](std::uint64_t e) { return (e & 2) != 0 ? 'S' : (e & 1) != 0 ? 'P' : 'U'; };
    std::string text;
    for (std::size_t k = 0; k < entries.size();) {
        const auto first = static_cast<std::uint32_t>(entries[k] >> 2);
        const char kind = letter(entries[k]);
        std::size_t end = k + 1;
        // Each entry is compared with its neighbour, not with the start of the run. 64 bytes is
        // the size of one matrix, so a run is a packed array: paired entries at 0x1000, 0x1040,
        // 0x1080 and 0x1100 become " 001000x3P 001100P".
        while (end < entries.size() && letter(entries[end]) == kind &&
               static_cast<std::uint32_t>(entries[end] >> 2) == static_cast<std::uint32_t>(entries[end - 1] >> 2) + 64) {
            ++end;
        }
        const std::string count = end - k > 1 ? "x" + std::to_string(end - k) : "";
        text += format_text(" %06X%s%c", static_cast<unsigned>(first), count.c_str(), kind);
        // Continues after the run, so no entry is printed twice; an empty list gives an empty
        // text.
        k = end;
    }
    return text;
}

// Words are matched whole, so "pcap" and "pcapfence" cannot be confused whatever the order of the
// tests. When it returns false, nothing has been read from args or replied, and the next handler
// can start afresh.
bool handle_command(const std::string& word, std::istream& args) {
    if (word == "hud") {
        reply("ok hud " + hud::stats());
    } else if (word == "split") {
        word_split(args);
    } else if (word == "projids") {
        // begin_task copies this switch and the "vpsplit" one, so a change made here counts from
        // the next task on.
        const bool on = switch_word(args, projection_tags_on);
        reply(format_text("ok projids state=%s camera=%llu shadow=%llu", on ? "on" : "off",
                     static_cast<ull>(projection_counters.camera_tags.load()),
                     static_cast<ull>(projection_counters.shadow_tags.load())));
    } else if (word == "vpsplit") {
        const bool on = switch_word(args, vp_split_on);
        const ProjectionCounters& c = projection_counters;
        reply(format_text("ok vpsplit state=%s loads=%llu split=%llu lumara_flat=%llu lumara_off=%llu", on ? "on" : "off",
                     static_cast<ull>(c.loads.load()), static_cast<ull>(c.split.load()),
                     static_cast<ull>(c.lumara_flat.load()), static_cast<ull>(c.lumara_off.load())));
    } else if (word == "gpumem") {
        word_gpumem();
    } else if (word == "lumarafb") {
        word_lumarafb(args);
    } else if (word == "dltrace") {
        word_dltrace(args);
    } else if (word == "pcapfence") {
        word_pcapfence();
    } else if (word == "pcap") {
        word_pcap(args);
    } else if (word == "hfrdbg") {
        word_hfrdbg();
    } else if (word == "hfrcam") {
        word_hfrcam();
    } else if (word == "hfr") {
        word_hfr();
    } else {
        return false;
    }
    return true;
}

} // namespace zanth::hfr
