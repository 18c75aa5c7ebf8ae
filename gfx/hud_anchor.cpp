// The per-task part of the HUD anchoring: the pre-scan's decisions applied to every rectangle the
// renderer draws, through its rectangle and scissor alignment. Graphics thread only.
#include "gfx/hud_anchoring.h"
#include "gfx/hud_scan.h"
#include "host/stats.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/extended_alignment.h"
#include "lumara/dl/state.h"
#include "lumara/frame/widescreen_flags.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace zanth::hud {

namespace {

// Carried from begin_task through on_rect to end_task without a lock, so all three must run on the
// same thread.
struct TaskState {
    bool enabled = false; // the anchoring switch as the task began
    bool active = false;  // anchoring or split handling runs for this task
    bool projection = false;
    bool overlay = false;
    bool split_active = false;
    bool skip = false;
    // Caches what set_origin last applied and must agree with the renderer's alignment; -1 stands
    // for none.
    std::int32_t last_origin = -1;
    bool in_group = false;
    float gx0 = 0, gx1 = 0, gy0 = 0, gy1 = 0;
    std::uint8_t group_anchor = anchor_centre;
    std::int32_t group_origin = -1;
    std::vector<ScanRecord> records; // keeps its storage from task to task
    // Index of the first record the next group may claim; within a task it only moves forward.
    std::size_t read = 0;
    std::uint64_t counts[3] = {};
};

TaskState task;

Lumara::ExtendedAlignment no_alignment() {
    return Lumara::ExtendedAlignment{};
}

unsigned long long task_number() {
    return static_cast<unsigned long long>(zanth::stats().gfx_tasks.load());
}

// Sums the groups of every task so far, which lets on_rect use the debug level as a print limit.
std::uint64_t groups_counted() {
    return statistics.groups[0].load() + statistics.groups[1].load() + statistics.groups[2].load();
}

} // namespace

// Returns early when the origin is unchanged, so a run of rectangles in one group touches the
// renderer state once. Code that sets the alignment directly must keep last_origin in step, or a
// needed change is dropped here.
void set_origin(Lumara::State* state, std::int32_t origin) {
    if (origin == task.last_origin) return;
    task.last_origin = origin;
    Lumara::ExtendedAlignment rect = no_alignment();
    Lumara::ExtendedAlignment scissor = no_alignment();
    Lumara::RDP& rdp = *state->rdp;
    if (origin != -1) {
        const std::int64_t width = rdp.colorImage.width;
        // The offset is in quarter pixels and moves the coordinates so that they count from the
        // origin. With width 320, origin 1024 gives -1280 (320 pixels) and origin 256 gives -320
        // (80 pixels).
        const auto offset = static_cast<std::int32_t>(-(width * 4 * origin / 1024));
        rect.leftOrigin = rect.rightOrigin = static_cast<std::uint16_t>(origin);
        rect.leftOffset = rect.rightOffset = offset;
        scissor.leftOrigin = 0;
        scissor.rightOrigin = 1024;
        scissor.rightOffset = static_cast<std::int32_t>(-(width * 4));
    }
    rdp.setRectAlign(rect);
    rdp.setScissorAlign(scissor);
    // The top stack entry was pushed under the earlier alignment, so its origins are rewritten
    // too. The size test keeps the index valid when the stack is empty.
    if (rdp.scissorStackSize >= 1) {
        rdp.scissorLeftOrigins[rdp.scissorStackSize - 1] = scissor.leftOrigin;
        rdp.scissorRightOrigins[rdp.scissorStackSize - 1] = scissor.rightOrigin;
        state->markAttributeChanged(Lumara::DrawAttribute::Scissor);
    }
}

// Resets the per-task state, then decides whether on_rect has work. An early return leaves
// task.active false, and on_rect then ignores the whole task.
void begin_task(Lumara::State* state, const std::uint8_t* rdram, std::uint32_t display_list) {
    task.active = task.projection = task.overlay = task.split_active = task.skip = task.in_group = false;
    task.last_origin = -1;
    task.group_anchor = anchor_centre;
    task.group_origin = -1;
    task.records.clear();
    task.read = 0;
    std::fill(std::begin(task.counts), std::end(task.counts), 0);
    const bool wide = split_wide();
    // Stored ahead of the early returns, so both flags are set for every task, even with anchoring
    // off.
    widescreen::task_wide_flag.store(wide ? 1 : 0);
    widescreen::task_split_flag.store(1);

    const bool enabled = is_on();
    task.enabled = enabled;
    const bool split_on = split_enabled();
    if (!enabled && !split_on) return;
    bool two_views = false;
    const bool overlay = scan_task(rdram, display_list, &task.records, two_views);
    // Split handling needs two views found by the scan, the wide choice and the split switch
    // together.
    task.split_active = two_views && wide && split_on;
    // Edge anchoring for a full screen would pull the two views' overlays apart wrongly, so such a
    // task is skipped even with anchoring on.
    if (two_views && !task.split_active) {
        task.skip = true;
        statistics.kept += 1;
        return;
    }
    if (!enabled && !task.split_active) return;
    task.active = true;
    task.overlay = overlay;
    if (task.split_active) statistics.hud_tasks += 1;
    // Called directly because last_origin is already -1, and set_origin would return without doing
    // anything.
    state->rdp->setRectAlign(no_alignment());
    state->rdp->setScissorAlign(no_alignment());
}

// Sorts each command by its top byte: a matrix command may arm the anchoring, a rectangle joins or
// opens a group, and the rest pass through. The group's origin is applied before the rectangle is
// drawn.
void on_rect(Lumara::State* state, std::uint32_t w0, std::uint32_t w1) {
    if (!task.active) return;
    const std::uint32_t op = w0 >> 24;
    if (op == 0xDA) {
        if ((w0 & 0x4) != 0) task.projection = true;
        return;
    }
    if (op != 0xE4 && op != 0xF6) return;
    // Rectangles drawn before a projection matrix, into a target not 320 wide, or after a
    // full-width image stay unaligned. The explicit reset matters because an earlier group's
    // origin may still be in force.
    if (!task.projection || state->rdp->colorImage.width != 320 || task.overlay) {
        set_origin(state, -1);
        return;
    }
    // Coordinates are 12-bit fields in quarter pixels, the left and top in w1 and the right and
    // bottom in w0; 0x500 is 1280, or 320.0 pixels.
    const float x0 = static_cast<float>((w1 >> 12) & 0xFFF) / 4.0f, x1 = static_cast<float>((w0 >> 12) & 0xFFF) / 4.0f;
    const float y0 = static_cast<float>(w1 & 0xFFF) / 4.0f, y1 = static_cast<float>(w0 & 0xFFF) / 4.0f;
    // The limit is 272 of 320 pixels. A textured rectangle this wide stops anchoring for the rest
    // of the task, while a fill only stays unaligned itself.
    if (x1 - x0 >= 0.85f * screen_width) {
        if (op == 0xE4) task.overlay = true;
        set_origin(state, -1);
        return;
    }
    if (rect_log_level.load() > 0) {
        std::printf("[zanth] hud %s task %llu %.2f-%.2f x %.2f-%.2f\n", op == 0xF6 ? "fillrect" : "rect",
                    task_number(), static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(y0),
                    static_cast<double>(y1));
    }
    // A rectangle within 6 pixels sideways and 3 vertically joins the open group: after a group at
    // 20-36, one starting at 42 joins and one at 43 does not. The margins must equal those of
    // touches() in the pre-scan, or the first rectangles here no longer match its records.
    if (task.in_group && x1 >= task.gx0 - 6 && x0 <= task.gx1 + 6 && y1 >= task.gy0 - 3 && y0 <= task.gy1 + 3) {
        task.gx0 = std::min(task.gx0, x0);
        task.gx1 = std::max(task.gx1, x1);
        task.gy0 = std::min(task.gy0, y0);
        task.gy1 = std::max(task.gy1, y1);
    } else {
        task.in_group = true;
        task.gx0 = x0;
        task.gx1 = x1;
        task.gy0 = y0;
        task.gy1 = y1;
        // Decided once from the opening rectangle; those that join later inherit the result, so
        // the pieces of one element move together.
        std::uint8_t anchor = classify(x0, x1, y0, screen_width, screen_height);
        std::int32_t origin = origin_of(anchor);
        if (task.split_active) {
            // Also overwrites the anchor. This result from the first rectangle alone stands if no
            // record matches below.
            origin = split_origin(x0, x1, y0, screen_width, anchor);
            for (std::size_t k = task.read; k < task.records.size(); ++k) {
                const ScanRecord& record = task.records[k];
                // A record is recognised by the exact command words of the rectangle that opened
                // it.
                if (record.w0 != w0 || record.w1 != w1) continue;
                if (record.anchor != anchor && debug_level.load() > 0) {
                    std::printf("[zanth] hud task %llu group %.2f-%.2f x %.2f-%.2f first rect says %s, whole group "
                                "(%.2f-%.2f) says %s\n",
                                task_number(), static_cast<double>(x0), static_cast<double>(x1),
                                static_cast<double>(y0), static_cast<double>(y1), anchor_name(anchor),
                                static_cast<double>(record.x0), static_cast<double>(record.x1),
                                anchor_name(record.anchor));
                }
                anchor = record.anchor;
                origin = record.origin;
                // Moving past the match lets a later identical command claim the next record
                // instead of this one again.
                task.read = k + 1;
                break;
            }
        }
        // A forced anchor outranks the scan and uses whole-screen origins, even in a split task.
        const int forced = forced_anchor.load();
        if (forced >= 0) {
            anchor = static_cast<std::uint8_t>(forced);
            origin = origin_of(anchor);
        }
        task.group_anchor = anchor;
        task.group_origin = origin;
        task.counts[anchor] += 1;
        statistics.groups[anchor] += 1;
        if (task.split_active) {
            if (origin == -1) {
                statistics.centred += 1;
            } else {
                // Split origins 0, 256, 512, 768 and 1024 fall into slots 0 to 4; the minimum
                // keeps the index inside the array.
                statistics.quarters[std::min(origin / 256, 4)] += 1;
            }
        }
        const int debug = debug_level.load();
        // The current group is already counted, so a level of 5 prints groups 1 to 5 since the
        // start and then falls silent.
        if (debug > 0 && static_cast<std::uint64_t>(debug) >= groups_counted()) {
            std::printf("[zanth] hud task %llu group %.2f-%.2f x %.2f-%.2f -> %s%s origin %d\n", task_number(),
                        static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(y0),
                        static_cast<double>(y1), task.split_active ? "split " : "", anchor_name(anchor), origin);
        }
    }
    if (op == 0xF6) statistics.fills[task.group_anchor] += 1;
    set_origin(state, task.group_origin);
}

void end_task(Lumara::State* state) {
    // With anchoring off, the reset is needed only when a split task left an origin in force.
    if (!((task.enabled && !task.skip) || task.last_origin != -1)) return;
    state->rdp->setRectAlign(no_alignment());
    state->rdp->setScissorAlign(no_alignment());
    task.last_origin = -1;
    // A task with centred groups alone does not count as anchored and leaves the last_task figures
    // as they were.
    if (task.counts[anchor_left] != 0 || task.counts[anchor_right] != 0) {
        statistics.tasks_anchored += 1;
        for (int k = 0; k < 3; ++k) statistics.last_task[k].store(task.counts[k]);
    }
    if (task.overlay) {
        statistics.overlay_tasks += 1;
        if (debug_level.load() > 0) std::printf("[zanth] hud task %llu overlay\n", task_number());
    }
}

} // namespace zanth::hud
