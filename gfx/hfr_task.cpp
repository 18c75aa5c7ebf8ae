/*
 * Follows the cameras of each graphics task to tell smooth motion from a cut, and prepares the
 * renderer's interpolation accordingly. begin_task resets the task state and installs on_command,
 * which sees the commands of the list, tags and splits projection loads and records their cameras;
 * end_task publishes these for the next task's comparison and for the console. The task state and
 * the current cameras are plain data for the graphics thread, while whatever the console reads is
 * atomic. render_stats_line stands apart and reports on the renderer's counters.
 */
#include "gfx/hfr_task.h"

#include "gfx/console_link.h"
#include "gfx/current_application.h"
#include "gfx/graphics_options.h"
#include "gfx/guest_matrix.h"
#include "gfx/hfr_options.h"
#include "gfx/hud_anchoring.h"
#include "gfx/ids_tagging.h"
#include "gfx/ids_task.h"
#include "gfx/projection_camera.h"
#include "gfx/projection_tags.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/state.h"
#include "lumara/frame/interpolation_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zanth::hfr {

CameraTracking camera_tracking;

namespace {

// A CameraEntry that one thread writes while another reads. The fields are atomic one by one, not
// as a group, so a reader can see a mix of two cameras.
struct PublishedEntry {
    std::array<std::atomic<float>, 3> position{};
    std::array<std::atomic<float>, 3> direction{};
    std::atomic<std::uint8_t> valid{0};

    // Matches the default direction of CameraEntry, so an entry never stored still loads as a unit
    // vector.
    PublishedEntry() { direction[2].store(1.0f); }

    void store(const CameraEntry& entry) {
        for (std::size_t k = 0; k < 3; ++k) {
            position[k].store(entry.position[k]);
            direction[k].store(entry.direction[k]);
        }
        valid.store(entry.valid);
    }

    CameraEntry load() const {
        CameraEntry entry;
        for (std::size_t k = 0; k < 3; ++k) {
            entry.position[k] = position[k].load();
            entry.direction[k] = direction[k].load();
        }
        entry.valid = valid.load();
        return entry;
    }
};

std::array<PublishedEntry, camera_entries> published;
std::array<CameraEntry, camera_entries> current; // not cleared between tasks

// State of the task being interpreted, reset by begin_task. The saved matrix means something only
// while split_pending is set, and the two cut figures only while cut is set.
struct TaskState {
    const std::uint8_t* rdram = nullptr;
    std::int32_t projection_loads = 0;
    bool cut = false;
    bool split_pending = false;
    bool tags = false;  // the projection-tag switch as the task began
    bool split = false; // the split switch as the task began
    bool refresh = false;
    std::int64_t last_projection_tag = -1;
    Matrix saved{};
    float cut_moved = 0;
    float cut_turned = 0;
};

TaskState task;

void compare_cameras(Lumara::State* state, const CameraEntry& now, const CameraEntry& before) {
    const float dx = now.position[0] - before.position[0], dy = now.position[1] - before.position[1],
                dz = now.position[2] - before.position[2];
    const float moved = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float dot = now.direction[0] * before.direction[0] + now.direction[1] * before.direction[1] +
                      now.direction[2] * before.direction[2];
    // Rounding can take the dot product of two unit vectors slightly past 1, where acos gives NaN
    // and the angle test below would be false. The factor turns radians into degrees.
    const float turned = std::acos(std::clamp(dot, -1.0f, 1.0f)) * 57.29578f;
    camera_tracking.last_jump.exchange(moved);
    camera_tracking.last_angle.exchange(turned);
    camera_tracking.comparisons += 1;
    const Options& o = options();
    const float average = camera_tracking.average_step.load();
    // The limit follows the usual speed but has a floor: with the default options an average step
    // of 10 allows 80, while an average of 2 gives 16 and is raised to 40.
    const float threshold = std::max(average * o.cut_jump, o.cut_min);
    if (moved > threshold || turned > o.cut_angle) {
        task.cut = true;
        task.cut_moved = moved;
        task.cut_turned = turned;
        ids::note_camera_cut();
        // Puts group 0 in place for both values of the third flag, so that this frame is not
        // blended with the one before the cut.
        if (o.tags && task.refresh) {
            state->rsp->setMatrixGroup(0, false, true, Lumara::RSP::GroupSettings{}, false, false);
            state->rsp->setMatrixGroup(0, false, false, Lumara::RSP::GroupSettings{}, false, false);
        }
        // Leaves before the average is updated; otherwise one large jump would raise the limit and
        // hide the next cut.
        return;
    }
    // A slow running mean: an average of 10 and a step of 20 give 11. From zero, the first step is
    // taken whole.
    camera_tracking.average_step.store(average == 0.0f ? moved : 0.9f * average + 0.1f * moved);
}

} // namespace

// Needs both a position and a direction; when either is missing, the caller's entry is left
// untouched.
bool camera_from_projection(const std::array<float, 16>& m, CameraEntry& camera) {
    const gfx::CameraSolution solution = gfx::solve_projection_camera(m);
    if (!solution.has_position || !solution.has_direction) return false;
    camera.position = solution.position;
    camera.direction = solution.direction;
    camera.valid = 1;
    return true;
}

CameraEntry published_camera(std::size_t index) {
    return published[index].load();
}

void begin_task(Lumara::State* state, std::uint8_t* rdram, std::uint32_t display_list) {
    if (state->ext.application != nullptr) gfx::current_application.exchange(state->ext.application);
    if (state->ext.dlProcessor != nullptr) state->ext.dlProcessor->commandHook = &on_command;
    task.rdram = rdram;
    task.projection_loads = 0;
    task.cut = false;
    task.split_pending = false;
    // The switches are copied once, so a console command in mid-list cannot leave a task half
    // tagged or half split.
    task.tags = (projection_tags_on.load() & 1) != 0;
    task.split = (vp_split_on.load() & 1) != 0;
    task.refresh = gfxopts::published_refresh.load() != 0;
    task.last_projection_tag = -1;
    hud::begin_task(state, rdram, display_list);
    ids::begin_task(state, rdram, display_list);
    if (task.refresh) state->setRefreshRate(30);
}

void on_command(std::uint64_t, Lumara::State* state, std::uint32_t address, std::uint32_t w0, std::uint32_t w1) {
    // Carries out the split asked for by the previous command. Waiting one command ensures that
    // the projection load itself has been processed by then.
    if (task.split_pending) {
        task.split_pending = false;
        split_view_projection(state, task.saved);
    }
    hud::on_rect(state, w0, w1);
    ids::tag_matrix(state, address, w0, w1);
    // The calls above see each command; only projection loads go further, with top byte 0xDA and
    // bits 1 and 2 both set. 0xDA380007 passes, 0xDA380005 does not.
    if ((w0 & 0xFF00'0006u) != 0xDA00'0006u) return;

    Matrix m;
    // The address is resolved now, while the segments are those in force at this command.
    read_matrix(task.rdram, state->rsp->fromSegmentedMasked(w1), m);
    if (classify_projection(m) != projection_orthographic) {
        projection_counters.loads += 1;
        if (task.split) {
            task.saved = m;
            task.split_pending = true;
        }
    }
    // The first load is tagged before its camera is compared, so a cut found there stops the
    // tagging from the second load on.
    if (task.tags && options().tags && task.refresh && !task.cut) {
        tag_projection(state, m, task.last_projection_tag);
    }
    // Counts all projection loads, orthographic ones too, so an index means a place in the load
    // order. Loads after the fourth are still tagged and split but leave no camera.
    const std::int32_t p = task.projection_loads++;
    if (p > 3) return;
    CameraEntry camera;
    if (!camera_from_projection(m, camera)) return;
    current[static_cast<std::size_t>(p)] = camera;
    // Only the first load is compared, with the entry published by an earlier task; the first
    // camera of all has nothing to be compared with.
    if (p == 0 && published[0].valid.load() != 0) compare_cameras(state, camera, published[0].load());
}

void end_task(Lumara::State* state) {
    hud::end_task(state);
    ids::end_task();
    const std::int32_t n = task.projection_loads;
    // A task without projection loads leaves the published cameras alone, so the next comparison
    // still has one to use.
    if (n >= 1) {
        for (std::size_t i = 0; i < camera_entries; ++i) {
            // With two loads, entries 0 and 1 are published and entries 2 and 3 become invalid. A
            // load that gave no camera passes on what its entry held before.
            published[i].store(i == 0 || n > static_cast<std::int32_t>(i) ? current[i] : CameraEntry{});
        }
    }
    if (!task.cut) return;
    const std::uint64_t cuts = ++camera_tracking.cuts;
    if (launch_options().verbose || gfx::console_link() != nullptr) {
        std::printf("[zanth] hfr camera cut #%llu (gfx task %llu): moved %.1f (avg step %.1f), turned %.1f deg%s\n",
                    static_cast<unsigned long long>(cuts),
                    static_cast<unsigned long long>(stats().gfx_tasks.load()), static_cast<double>(task.cut_moved),
                    static_cast<double>(camera_tracking.average_step.load()), static_cast<double>(task.cut_turned),
                    task.refresh && options().tags ? ": not interpolated" : "");
        std::fflush(stdout);
    }
}

std::string render_stats_line() {
    struct Baseline {
        std::uint64_t matched = 0, interpolating = 0, transforms = 0, paired = 0, skipped = 0, view_projections = 0,
                      camera_paired = 0, rendered = 0, dropped = 0, workloads = 0, render_us = 0;
    };
    // Totals at the last report. It is an unguarded static, so calls must not overlap.
    static Baseline last;
    Lumara::InterpolationStats& s = Lumara::interpolationStats();
    // Read and zeroed in one step, so a maximum recorded meanwhile is not lost.
    const std::uint64_t maximum = s.maxRenderMicroseconds.exchange(0);
    const Baseline now{s.matchedWorkloads.load(),   s.interpolatingWorkloads.load(),
                       s.worldTransforms.load(),    s.pairedWorldTransforms.load(),
                       s.excludedTransforms.load(), s.viewProjTransforms.load(),
                       s.pairedViewProjTransforms.load(), s.renderedFrames.load(),
                       s.droppedFrames.load(),      s.workloads.load(),
                       s.totalRenderMicroseconds.load()};
    // Also keeps the average below from dividing by zero.
    if (now.workloads == last.workloads) return {};
    const auto d = [](std::uint64_t a, std::uint64_t b) { return a - b; };
    const std::uint64_t matched = d(now.matched, last.matched), transforms = d(now.transforms, last.transforms),
                        paired = d(now.paired, last.paired), skipped = d(now.skipped, last.skipped);
    // Microseconds to milliseconds per workload: 60000 over 10 workloads is 6.00 ms.
    const double average = static_cast<double>(d(now.render_us, last.render_us)) / 1000.0 /
                           static_cast<double>(d(now.workloads, last.workloads));
    const double per_frame = matched == 0 ? 0.0 : static_cast<double>(transforms) / static_cast<double>(matched);
    // The share is of all transforms, skipped ones included: of 500, with 450 paired and 20
    // skipped, 90.0% are paired and 30 count as unpaired.
    const double paired_pct =
        transforms == 0 ? 0.0 : 100.0 * static_cast<double>(paired) / static_cast<double>(transforms);
    using ull = unsigned long long;
    char text[400];
    std::snprintf(text, sizeof text,
                  "[zanth] hfr render avg %.2f ms max %.2f ms per game frame | matched=%llu interpolating=%llu "
                  "transforms/frame=%.1f paired=%.1f%% skipped=%llu unpaired=%llu camera_paired=%llu/%llu "
                  "rendered=%llu dropped=%llu",
                  average, static_cast<double>(maximum) / 1000.0, static_cast<ull>(matched),
                  static_cast<ull>(d(now.interpolating, last.interpolating)), per_frame, paired_pct,
                  static_cast<ull>(skipped), static_cast<ull>(transforms - paired - skipped),
                  static_cast<ull>(d(now.camera_paired, last.camera_paired)),
                  static_cast<ull>(d(now.view_projections, last.view_projections)),
                  static_cast<ull>(d(now.rendered, last.rendered)), static_cast<ull>(d(now.dropped, last.dropped)));
    last = now;
    return text;
}

} // namespace zanth::hfr
