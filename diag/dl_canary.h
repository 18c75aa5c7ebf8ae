// The display-list canary: a test aid that finds game writes into a graphics task's display lists and
// the vertex, matrix and move-memory blocks they point to while the renderer parses the task. Before
// the parse it copies every command and block the lists reach; after it, it compares the copies with
// RDRAM and prints what changed. Off unless the environment variable "ZANTH_DL_CANARY" exists; it only
// reports and never changes the task.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zanth::dlcanary {

struct CommandRecord {
    std::uint32_t address; // 24-bit physical
    std::uint32_t w0;
    std::uint32_t w1;
};

struct DataRecord {
    std::uint32_t address;
    std::uint32_t length;
    char kind;            // 'V' vertices, 'M' matrix, 'L' move-memory block
    std::uint64_t offset; // of the block's bytes in the byte snapshot
};

// Process-wide; they only grow.
struct Counters {
    std::atomic<std::uint64_t> compared{0};
    std::atomic<std::uint64_t> dl_hits{0};
    std::atomic<std::uint64_t> data_hits{0};
};

// The snapshot keeps at most this many bytes of data blocks; blocks past it are not compared.
inline constexpr std::size_t snapshot_cap = 16u << 20;

// One thread's records of the last snapshot. RDRAM is read as the guest memory holds it (host-order
// 32-bit words), so copies and RDRAM compare without byte-order conversion.
class Canary {
public:
    using Print = std::function<void(std::string_view line)>;

    // Walks the lists from `list` (low 24 bits) and copies what they reach.
    void snapshot(const std::uint8_t* rdram, std::uint32_t list);
    // Compares the copies with RDRAM after the parse of task `task` (0-based) and prints the outcome.
    void check(const std::uint8_t* rdram, std::uint64_t task, Counters& counters, const Print& print) const;
    // Records the block a command's second word points to; a zero length or one past 8 MiB records nothing.
    void record_range(const std::uint8_t* rdram, std::uint32_t w1, std::uint32_t length, char kind);

    const std::vector<CommandRecord>& commands() const { return commands_; }
    const std::vector<DataRecord>& blocks() const { return blocks_; }
    std::size_t blocks_past_cap() const { return past_cap_; }

private:
    std::uint32_t resolve(std::uint32_t w1) const;

    std::vector<CommandRecord> commands_;
    std::vector<DataRecord> blocks_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t start_ = 0;
    std::size_t past_cap_ = 0;
    std::uint32_t segments_[16] = {};
};

// Whether "ZANTH_DL_CANARY" exists; read once, on the first call.
bool enabled();
// The calling thread's canary, with the process's counters, printing to standard output.
void snapshot(std::uint8_t* rdram, std::uint32_t list);
void check(std::uint8_t* rdram, std::uint64_t task);

} // namespace zanth::dlcanary
