/*
 * Steps through the matched ids in parallel with the renderer's own reading of the display list.
 * tag_matrix counts the modelview loads that come by and uses the count as index into command_ids
 * and command_addresses, which must be filled before the task's first command. end_task files the
 * timing, empties both lists and resets the state; while the ids are empty, tag_matrix does
 * nothing. The slow history has a lock of its own, because it may be read outside the graphics
 * thread.
 */
#include "gfx/ids_tagging.h"

#include "gfx/ids_counters.h"
#include "gfx/ids_settings.h"
#include "gfx/ids_tracks.h"
#include "host/frame_time.h"
#include "lumara/dl/state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace zanth::ids {

std::atomic<bool> ids_ignore{false};

namespace {

struct TagState {
    std::uint64_t position = 0;
    bool mismatch = false;
    bool tagged = false; // the last tag sent was an id
    bool ignore_done = false;
    bool cut = false;
};

TagState tags;

struct History {
    std::mutex lock;
    SlowHistory data;
};

History& history() {
    static History instance;
    return instance;
}

constexpr Lumara::RSP::GroupSettings id_settings{1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 0, 0, 0};
// Differs from id_settings only in the eleventh value.
constexpr Lumara::RSP::GroupSettings no_id_settings{1, 2, 2, 2, 2, 2, 0, 0, 2, 2, 1, 0, 0};

// Adds the hook's time to its counter however the tagging leaves, also when the renderer's call
// throws.
struct HookTimer {
    std::uint64_t start = ftime::now_ns();
    ~HookTimer() { ids_counters.hook_ns += ftime::now_ns() - start; }
};

void send(Lumara::State* state, std::uint32_t id, const Lumara::RSP::GroupSettings& settings) {
    state->rsp->setMatrixGroup(id, false, false, settings, false, false);
}

bool flag_value(std::string_view text) {
    return text == "1" || text == "true" || text == "on";
}

} // namespace

void tag_matrix(Lumara::State* state, std::uint32_t address, std::uint32_t w0, std::uint32_t) {
    // One test for both the opcode and a clear projection bit: 0xDA380003 passes, 0xDA380007 does
    // not.
    if ((w0 & 0xFF00'0004u) != 0xDA00'0000u) return;
    std::vector<std::int32_t>& ids = command_ids();
    if (ids.empty()) return;
    // Started after the early exits, so commands that are not tagged cost no clock reading.
    const HookTimer timer;
    // Advances even when tagging is silenced below, so that it stays the ordinal of the load
    // within the task.
    const std::uint64_t p = tags.position++;
    if (tags.mismatch) return;
    const std::vector<std::uint32_t>& addresses = command_addresses();
    // Once the two walks differ, each later index could hand an id to the wrong matrix, so the
    // first difference silences the rest of the task.
    if (p >= addresses.size() || addresses[p] != address) {
        tags.mismatch = true;
        ids_counters.mismatches += 1;
        return;
    }
    if (tags.cut) return;
    if (ids_ignore.load()) {
        if (!tags.ignore_done) {
            tags.ignore_done = true;
            send(state, 0, Lumara::RSP::GroupSettings{});
        }
        return;
    }
    const std::int32_t id = p < ids.size() ? ids[p] : -1;
    if (id != -1) {
        ids_counters.mtx_hooks += 1;
        send(state, static_cast<std::uint32_t>(id), id_settings);
        tags.tagged = true;
        ids_counters.tagged += 1;
    } else if (tags.tagged) {
        ids_counters.mtx_hooks += 1;
        send(state, 0xFFFF'FFFFu, no_id_settings);
        tags.tagged = false;
    }
}

void note_camera_cut() {
    // Tags already sent stay as they are. The flag lasts until end_task has copied it into the
    // timing record.
    tags.cut = true;
    previous_tracks().clear();
    ids_counters.cuts += 1;
}

void end_task() {
    TaskTiming& timing = current_timing();
    // Zero means no record is waiting, so a second call files nothing.
    if (timing.task_number != 0) {
        timing.cut = tags.cut ? 1 : 0;
        History& h = history();
        const std::lock_guard hold(h.lock);
        h.data.wall[static_cast<std::size_t>(slow_bucket(timing.wall))] += 1;
        h.data.cpu[static_cast<std::size_t>(slow_bucket(timing.cpu))] += 1;
        std::vector<TaskTiming>& slowest = h.data.slowest;
        // The list is kept sorted, so its last entry is the fastest one kept; when full, a task
        // that only equals it is left out. The stable sort leaves the earlier of two equal times
        // in front.
        if (slowest.size() < slow_kept || timing.wall > slowest.back().wall) {
            slowest.push_back(timing);
            std::stable_sort(slowest.begin(), slowest.end(),
                             [](const TaskTiming& a, const TaskTiming& b) { return a.wall > b.wall; });
            if (slowest.size() > slow_kept) slowest.pop_back();
        }
        timing.task_number = 0;
    }
    command_ids().clear();
    command_addresses().clear();
    tags = TagState{};
}

void reset_task_tags() {
    tags = TagState{};
}

int slow_bucket(std::uint64_t nanoseconds) {
    const double ms = static_cast<double>(nanoseconds) / 1e6;
    constexpr double limits[] = {0.25, 0.5, 1, 2, 4, 8, 16};
    // A time equal to a limit goes into the upper bucket. 3,000,000 ns is 3 ms, which passes 0.25,
    // 0.5, 1 and 2 and gives 4.
    int bucket = 0;
    while (bucket < 7 && ms >= limits[bucket]) ++bucket;
    return bucket;
}

SlowHistory slow_history() {
    History& h = history();
    const std::lock_guard hold(h.lock);
    return h.data;
}

void reset_slow_history() {
    History& h = history();
    const std::lock_guard hold(h.lock);
    h.data = SlowHistory{};
}

bool parse_option(int count, const char* const* words, int& index) {
    if (index + 1 >= count) return false;
    const char* word = words[index];
    const char* value = words[index + 1];
    if (std::strcmp(word, "--interp-ids") == 0) {
        interp_ids.exchange(flag_value(value));
    } else if (std::strcmp(word, "--ids-tier2") == 0) {
        ids_tier2.exchange(flag_value(value));
    } else if (std::strcmp(word, "--ids-max-step") == 0) {
        // Text that is not a number reads as 0.
        ids_max_step.exchange(static_cast<float>(std::strtod(value, nullptr)));
    } else {
        return false;
    }
    // Leaves the index on the value, not past it; when false is returned the index is untouched.
    ++index;
    return true;
}

} // namespace zanth::ids
