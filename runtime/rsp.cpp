/*
 * Runs signal processor tasks as host functions. run_task asks the registered selector for the
 * function that serves a task, lays out dmem for it, calls it and judges its exit reason. init
 * computes the two lookup tables, which hold zeros until then. dmem is a single global buffer
 * without a lock, so tasks must run one at a time.
 */
#include "runtime/rsp.h"

#include "runtime/guest_memory.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vexil::rsp {

alignas(16) std::array<std::uint8_t, dmem_size> dmem{};

namespace {

std::atomic<drovik::rsp::microcode_selector_t> selector{nullptr};
std::array<std::uint16_t, table_size> reciprocals{};
std::array<std::uint16_t, table_size> inverse_roots{};

constexpr std::size_t task_offset = 0xFC0;
// The data fills dmem up to 0xF7F, which keeps it clear of the task record at 0xFC0.
constexpr std::size_t data_bytes = 0xF80;
constexpr std::uint32_t exit_normal = 1;

// The smallest k >= 0x20001 with a * k * k >= 2^44.
std::uint64_t smallest_root(std::uint64_t a) {
    constexpr std::uint64_t target = 1ull << 44;
    auto reaches = [a](std::uint64_t k) { return a * k * k >= target; };
    // The floating-point root is only an estimate. It is moved back by two, then the integer loops
    // climb to a value that reaches the target and step down to the smallest one that does.
    auto k = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(target) / static_cast<double>(a)));
    k = k > 2 ? k - 2 : 0;
    if (k < 0x20001) {
        k = 0x20001;
    }
    while (!reaches(k)) {
        ++k;
    }
    while (k > 0x20001 && reaches(k - 1)) {
        --k;
    }
    return k;
}

} // namespace

const std::array<std::uint16_t, table_size>& reciprocal_table() {
    return reciprocals;
}

const std::array<std::uint16_t, table_size>& inverse_sqrt_table() {
    return inverse_roots;
}

void set_ucode_selector(drovik::rsp::microcode_selector_t ucode_selector) {
    // The release pairs with the acquire in run_task, so a thread that sees the selector also sees
    // what was written before it was registered.
    selector.store(ucode_selector, std::memory_order_release);
}

void init() {
    // The formula would give 0x20000 here, which becomes 0 in 16 bits, so the entry is set by
    // hand. Entry 1 follows the formula: 0x1FF00, stored as 0xFF00.
    reciprocals[0] = 0xFFFF;
    for (std::uint64_t i = 1; i < table_size; ++i) {
        reciprocals[i] = static_cast<std::uint16_t>(((1ull << 34) / (512 + i) + 1) >> 8);
    }
    for (std::uint64_t i = 0; i < table_size; ++i) {
        // Odd entries use half the value, rounded down. Entry 0 has a = 512 and root 185364,
        // stored as 0x6A09; entry 1 has a = 256 and root 262144, stored as 0xFFFF.
        const std::uint64_t a = (i | 0x200) >> (i & 1);
        inverse_roots[i] = static_cast<std::uint16_t>((smallest_root(a) - 1) >> 1);
    }
}

bool run_task(std::uint8_t* rdram, const OSTask* task) {
    const drovik::rsp::microcode_selector_t select = selector.load(std::memory_order_acquire);
    // A missing selector and a selector that knows no microcode for the task end the same way: a
    // message and false, with dmem untouched.
    const drovik::rsp::microcode_t microcode = select != nullptr ? select(task) : nullptr;
    if (microcode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        std::fflush(stderr);
        return false;
    }
    std::memcpy(dmem.data() + task_offset, task, sizeof(OSTask));
    // The low three bits and the top byte of the data address do not reach the processor's DMA.
    const std::uint32_t source = task->ucode_data & 0x00FF'FFF8u;
    for (std::uint32_t i = 0; i < data_bytes; ++i) {
        // The XOR reverses the bytes within each 32-bit word, so guest byte 0 lands at index 3 and
        // a little-endian host can load a guest word directly.
        dmem[i ^ 3u] = guest::read_u8(rdram, 0x8000'0000u | (source + i));
    }
    const std::uint32_t exit_reason = microcode(rdram, task->ucode);
    if (exit_reason == exit_normal) {
        return true;
    }
    std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type,
                 static_cast<std::int32_t>(exit_reason));
    std::fflush(stderr);
    return false;
}

} // namespace vexil::rsp
