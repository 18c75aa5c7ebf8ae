/*
 * Detects guest memory that changes while a display list is being parsed. snapshot walks the list,
 * following calls and returns, and copies its commands and the data blocks they point to; check
 * later reads the same addresses and prints what differs. The records belong to the calling
 * thread, so both calls must come from the same thread, snapshot first. The hit counters are
 * shared by all threads.
 */
#include "diag/dl_canary.h"

#include "diag/ctl_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zanth::dlcanary {

namespace {

constexpr std::uint32_t rdram_limit = 0x800000;
// Ends the walk on a list that loops back into itself.
constexpr int max_commands = 200'000;
constexpr std::size_t max_return_depth = 18; // a call with more stacked returns ends the walk

std::uint32_t read_word(const std::uint8_t* rdram, std::uint32_t address) {
    std::uint32_t value;
    // The mask wraps the address into 8 MiB and aligns it to 4, so 0x800004 reads the word at
    // 0x000004.
    std::memcpy(&value, rdram + (address & 0x7FFFFC), sizeof value);
    return value;
}

struct KindCount {
    unsigned total = 0;
    unsigned rewritten = 0;
};

} // namespace

std::uint32_t Canary::resolve(std::uint32_t w1) const {
    // Bits 24 to 27 choose one of 16 segment bases. With segment 6 at 0x200000, 0x06001000 becomes
    // 0x201000. The result can still lie past RDRAM, so callers check it.
    return (w1 + segments_[(w1 >> 24) & 0xF]) & 0xFFFFFF;
}

void Canary::record_range(const std::uint8_t* rdram, std::uint32_t w1, std::uint32_t length, char kind) {
    if (length == 0) return;
    const std::uint32_t address = resolve(w1);
    // A block that would run past the end of RDRAM is left out and not counted.
    if (static_cast<std::uint64_t>(address) + length > rdram_limit) return;
    // Over the cap the block is only counted, for check to report; a later, smaller block may
    // still fit.
    if (bytes_.size() + length > snapshot_cap) {
        ++past_cap_;
        return;
    }
    // The offset is the size before the copy is appended, so this must come before the insert.
    blocks_.push_back({address, length, kind, bytes_.size()});
    bytes_.insert(bytes_.end(), rdram + address, rdram + address + length);
}

void Canary::snapshot(const std::uint8_t* rdram, std::uint32_t list) {
    commands_.clear();
    blocks_.clear();
    bytes_.clear();
    past_cap_ = 0;
    start_ = list & 0xFFFFFF;
    // Segments start at 0 for each list, so addresses resolve as plain offsets until the list sets
    // a base.
    std::memset(segments_, 0, sizeof segments_);
    std::vector<std::uint32_t> returns;

    std::uint32_t at = start_;
    for (int step = 0; step < max_commands; ++step) {
        if (at > 0x7FFFFF) break;
        const std::uint32_t w0 = read_word(rdram, at);
        const std::uint32_t w1 = read_word(rdram, at + 4);
        commands_.push_back({at, w0, w1});
        const std::uint32_t next = at + 8;
        // The default is the following command; a call, jump or return below overrides it.
        at = next;
        switch (w0 >> 24) {
        // Bits 12 to 19 of w0 count units of 16 bytes: 0x01004008 gives 0x40, or 64 bytes.
        case 0x01: record_range(rdram, w1, (w0 >> 8) & 0xFF0, 'V'); break;
        case 0xDA: record_range(rdram, w1, 64, 'M'); break;
        case 0xDB:
            // The byte offset in w0 is divided by 4 to get the index: 0x18 sets segment 6.
            if (((w0 >> 16) & 0xFF) == 6) segments_[(w0 & 0x3C) / 4] = w1 & 0xFFFFFF;
            break;
        // The length is a multiple of 8 and at least 8: a field of 0x08 gives 16 bytes.
        case 0xDC: record_range(rdram, w1, ((w0 >> 16) & 0xF8) + 8, 'L'); break;
        case 0xDE:
            // Zero in these bits makes it a call, which stacks the next command; otherwise it is a
            // jump without return.
            if ((w0 & 0xFF0000) == 0) {
                // Nineteen returns can be stacked; the twentieth nested call ends the walk, and
                // what was recorded so far is still compared.
                if (returns.size() > max_return_depth) return;
                returns.push_back(next);
            }
            at = resolve(w1);
            break;
        case 0xDF:
            // An end command with no stacked return closes the whole list.
            if (returns.empty()) return;
            at = returns.back();
            returns.pop_back();
            break;
        default: break;
        }
    }
}

void Canary::check(const std::uint8_t* rdram, std::uint64_t task, Counters& counters, const Print& print) const {
    const auto task_number = static_cast<unsigned long long>(task);
    std::uint32_t lowest = 0xFFFFFFFF;
    std::uint32_t highest = 0;
    unsigned rewritten_commands = 0;
    std::uint32_t first_command = 0;
    for (const CommandRecord& record : commands_) {
        if (record.address < lowest) lowest = record.address;
        if (record.address > highest) highest = record.address;
        const std::uint32_t w0 = read_word(rdram, record.address);
        const std::uint32_t w1 = read_word(rdram, record.address + 4);
        if (w0 == record.w0 && w1 == record.w1) continue;
        if (rewritten_commands == 0) first_command = record.address;
        // Details are limited to tasks 0 to 7 and to four commands in each, to keep the output
        // short.
        if (task < 8 && rewritten_commands < 4) {
            print(ctl::format("[canary]   0x%06X: %08X %08X -> %08X %08X", record.address, record.w0, record.w1, w0,
                              w1));
        }
        ++rewritten_commands;
    }

    KindCount vertices, matrices, movemem;
    unsigned rewritten_blocks = 0;
    std::uint32_t first_block = 0;
    for (const DataRecord& block : blocks_) {
        KindCount& kind = block.kind == 'V' ? vertices : block.kind == 'M' ? matrices : movemem;
        ++kind.total;
        if (std::memcmp(rdram + block.address, bytes_.data() + block.offset, block.length) == 0) continue;
        ++kind.rewritten;
        if (rewritten_blocks++ == 0) first_block = block.address;
    }

    // fetch_add returns the old count, so adding 1 includes this task.
    const auto compared = static_cast<unsigned long long>(counters.compared.fetch_add(1) + 1);
    if (past_cap_ > 0) {
        print(ctl::format("[canary] task %llu: %zu blocks past the %zu MiB snapshot cap were not compared", task_number,
                          past_cap_, snapshot_cap >> 20));
    }
    if (rewritten_blocks > 0) {
        const auto hits = static_cast<unsigned long long>(counters.data_hits.fetch_add(1) + 1);
        print(ctl::format("[canary] task %llu: DATA rewritten while Lumara was parsing: vertices %u/%u, matrices "
                          "%u/%u, movemem %u/%u (first at 0x%06X)  [%llu data hits / %llu tasks]",
                          task_number, vertices.rewritten, vertices.total, matrices.rewritten, matrices.total,
                          movemem.rewritten, movemem.total, first_block, hits, compared));
    }
    if (rewritten_commands > 0) {
        const auto hits = static_cast<unsigned long long>(counters.dl_hits.fetch_add(1) + 1);
        print(ctl::format("[canary] task %llu: DL 0x%06X (%zu cmds, 0x%06X-0x%06X): %u commands rewritten while "
                          "Lumara was parsing (first at 0x%06X)  [%llu/%llu tasks]",
                          task_number, start_, commands_.size(), lowest, highest, rewritten_commands, first_command,
                          hits, compared));
    } else if (compared <= 16 || compared % 600 == 0) {
        // Printed for the first 16 compared tasks and then every 600th. "Intact" speaks of the
        // commands only; rewritten data has its own line above.
        print(ctl::format("[canary] task %llu: DL 0x%06X (%zu cmds, 0x%06X-0x%06X) intact  [%llu/%llu tasks]",
                          task_number, start_, commands_.size(), lowest, highest,
                          static_cast<unsigned long long>(counters.dl_hits.load()), compared));
    }
}

bool enabled() {
    // The environment is read once. Setting the variable to any value, even an empty one, turns
    // the check on, and later changes have no effect.
    static const bool on = std::getenv("ZANTH_DL_CANARY") != nullptr;
    return on;
}

namespace {

Counters& counters() {
    static Counters shared;
    return shared;
}

// The Gfx Thread's records are its own.
Canary& this_thread_canary() {
    // One record per thread: a check made on another thread would compare that thread's own,
    // possibly empty, record.
    thread_local Canary canary;
    return canary;
}

void print_line(std::string_view line) {
    // The stream lock keeps the line and its flush together, as the console's replies do.
    flockfile(stdout);
    std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
    funlockfile(stdout);
}

} // namespace

void snapshot(std::uint8_t* rdram, std::uint32_t list) {
    this_thread_canary().snapshot(rdram, list);
}

void check(std::uint8_t* rdram, std::uint64_t task) {
    this_thread_canary().check(rdram, task, counters(), &print_line);
}

} // namespace zanth::dlcanary
