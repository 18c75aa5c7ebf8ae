/*
 * Measures how full one frame task ran the game's buffers and reduces that to a single load for
 * the governor. budget_task drives the sequence: scan_task recognises the task by its buffer
 * address, takes the marks raised since the previous frame task and looks through the commands for
 * matrix loads, then task_load picks the fullest buffer. The marks are atomics that are raised to
 * a maximum and taken by exchange, so hooks can raise them without a lock.
 */
#include "gfx/draw_distance_budget.h"

#include "gfx/atomic_max.h"
#include "gfx/dd_governor.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/game_symbol_source.h"
#include "gfx/matrix_pool_count.h"
#include "runtime/guest_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace zanth::drawdist {

namespace {

// Reduces guest addresses to physical ones, so that pointers from different sources compare equal:
// 0x80123456 becomes 0x123456.
constexpr std::uint32_t physical = 0x3FFFFFF;
// The walk stays in the console's 8 MiB on command boundaries and never reads more than 8 MiB of
// commands, whatever the game's buffer size word holds.
constexpr std::uint32_t walk_mask = 0x7FFFF8;
constexpr std::uint32_t walk_limit = 0x80'0000;
constexpr std::uint8_t matrix_command = 0xDA;

std::atomic<std::uint32_t> queue_mark{0}, blend_mark{0}, reset_mark{0}, runs_mark{0};

// A game word, or 0 where the table's address lies outside the console's memory.
std::uint32_t game_word(const std::uint8_t* rdram, std::uint32_t address) {
    return gamehooks::in_console_memory(address) ? vexil::guest::read_u32(rdram, address) : 0;
}

// Reads a word in host byte order without a bounds check; the caller keeps the offset inside
// console memory, here by masking with walk_mask.
std::uint32_t host_word(const std::uint8_t* rdram, std::uint32_t offset) {
    std::uint32_t value;
    std::memcpy(&value, rdram + offset, sizeof value);
    return value;
}

// Raises the task's matrix high-water mark from its matrix loads: a slot of the frame's pool, or the
// game's scratch matrix when the pool had run out.
void walk_matrices(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t pool, std::uint32_t scratch,
                   TaskBudget& b) {
    // A display-list capacity of 0 gives a length of 0, so nothing is walked.
    const std::uint32_t length = std::min({b.dl_cap, b.dl_used, walk_limit});
    // Computed in 64 bits so that a large capacity word cannot wrap the end of the pool below its
    // start.
    const std::uint64_t pool_end = std::uint64_t{pool} + std::uint64_t{b.mtx_cap} * matrix_bytes;
    // Goes straight through the buffer without following calls or ends; a trailing piece shorter
    // than a command is left out.
    for (std::uint32_t at = 0; at + 8 <= length; at += 8) {
        const std::uint32_t command = (list + at) & walk_mask;
        if (host_word(rdram, command) >> 24 != matrix_command) continue;
        const std::uint32_t address = host_word(rdram, command + 4) & physical;
        if (pool != 0 && address >= pool && address < pool_end) {
            // The slot index rounds down and one is added: an address two matrices into the pool
            // is slot 2, so three slots count as used.
            b.mtx_used = std::max(b.mtx_used, (address - pool) / matrix_bytes + 1);
        } else if (scratch != 0 && address == scratch) {
            b.capped = true;
        }
    }
}

class BudgetTimer {
public:
    // Timing is asked for once, so a recording that starts midway never makes the destructor use
    // an unset start time.
    BudgetTimer() : timing_(timing_enabled()) {
        if (timing_) start_ = std::chrono::steady_clock::now();
    }
    ~BudgetTimer() {
        if (!timing_) return;
        const auto ns = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
                .count());
        HookTiming& timing = hook_timing();
        timing.budget_total_ns.fetch_add(ns);
        raise_max(timing.budget_max_ns, ns);
    }
    BudgetTimer(const BudgetTimer&) = delete;
    BudgetTimer& operator=(const BudgetTimer&) = delete;

private:
    bool timing_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

bool scan_task(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size, TaskBudget& b) {
    b = TaskBudget{};
    const GameSymbols* table = gamehooks::symbols();
    if (rdram == nullptr || table == nullptr || table->gDlBufs == 0) return false;
    const std::uint32_t task = list & physical;
    const std::uint32_t buffer1 = game_word(rdram, table->gDlBufs + 4) & physical;
    const std::uint32_t buffer0 = game_word(rdram, table->gDlBufs) & physical;
    int buffer = -1;
    // A zero pointer, which game_word also gives for an address outside console memory, must not
    // match a task at address 0.
    if (buffer1 != 0 && task == buffer1) {
        buffer = 1;
    } else if (buffer0 != 0 && task == buffer0) {
        buffer = 0;
    } else {
        return false;
    }

    b.dl_used = size;
    b.dl_cap = table->gDlBufSize != 0 ? game_word(rdram, table->gDlBufSize) : 0;
    b.mtx_cap = matrix_capacity();
    if (table->gMeshQueue != 0) {
        // The exchange reads and clears in one step, so a raise from another thread counts for
        // this task or the next and is not lost.
        b.queue_used = queue_mark.exchange(0);
        b.queue_cap = queue_capacity;
        b.blend_used = blend_mark.exchange(0);
        b.blend_cap = blend_capacity;
        b.runs_used = runs_mark.exchange(0);
    }
    b.reset_used = reset_mark.exchange(0);
    b.reset_cap = reset_capacity;

    const std::uint32_t pool =
        table->gMtxPools != 0
            ? game_word(rdram, table->gMtxPools + 4u * static_cast<std::uint32_t>(buffer)) & physical
            : 0;
    walk_matrices(rdram, task, pool, table->gMtxScratch & physical, b);
    return true;
}

float task_load(const TaskBudget& b) {
    const float margin = load_margin();
    const std::uint32_t pairs[7][2] = {{b.dl_used, b.dl_cap},       {b.mtx_used, b.mtx_cap},
                                       {b.vtx_used, b.vtx_cap},     {b.queue_used, b.queue_cap},
                                       {b.blend_used, b.blend_cap}, {b.defer_used, b.defer_cap},
                                       {b.reset_used, b.reset_cap}};
    float load = 0.0f;
    for (const auto& pair : pairs) {
        if (pair[1] == 0) continue;
        // With 384 of 512 queue slots used, the load is 0.75 at margin 1 and 1.5 at margin 0.5.
        load = std::max(load, static_cast<float>(pair[0]) / (static_cast<float>(pair[1]) * margin));
    }
    return load;
}

void budget_task(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) {
    BudgetTimer timer;
    // Read before measuring, so a settings change made during the scan shows up as a different
    // generation when the load reaches the governor.
    const std::uint64_t generation_at_start = generation();
    TaskBudget budget;
    if (!scan_task(rdram, list, size, budget)) return;
    // Counting comes before the check below, so the statistics also cover frame tasks at the
    // game's own draw distance.
    count_task(budget);
    if (!extended() || !supported()) return;
    const float load = task_load(budget);
    std::lock_guard<std::mutex> lock(governor_lock());
    // Runs with the governor lock held, so code reached from here must not call functions that
    // take that lock themselves, such as set_factor_in_use or settle_count.
    governor_step(load, budget.capped, generation_at_start, &budget);
}

void raise_queue_mark(std::uint32_t count) {
    // A count of 600 is recorded as 512, so at margin 1 the queue's load stops at 1.
    raise_max(queue_mark, std::min(count, queue_capacity));
}

void raise_blend_mark(std::uint32_t count) {
    raise_max(blend_mark, std::min(count, blend_capacity));
}

void raise_reset_mark(std::uint32_t count) {
    // Not cut to the capacity: 2500 resets against 2000 give a load of 1.25 at margin 1.
    raise_max(reset_mark, count);
}

void raise_runs_mark(std::uint32_t count) {
    // Runs have no capacity, so this mark is reported in the budget but does not enter the load.
    raise_max(runs_mark, count);
}

} // namespace zanth::drawdist
