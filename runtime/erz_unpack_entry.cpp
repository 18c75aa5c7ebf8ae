// The game's unpacker for the packed chunks of its main code image, done by the host's decoder.
#include "gamedata/erz.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/boot_copy_record.h"
#include "runtime/boot_rom.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/timed_section.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The container's header length; the packed data follows it.
constexpr std::uint32_t header_size = 18;
// No packed block is larger than the largest cartridge, so a header that says more is damaged.
constexpr std::uint64_t max_block_size = 64ull << 20;

// A big-endian word from guest bytes at any alignment.
std::uint32_t guest_be32(const std::uint8_t* rdram, std::uint32_t address) {
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < 4; ++k) value = value << 8 | vexil::guest::read_u8(rdram, address + k);
    return value;
}

void report_failure(std::uint32_t source, std::uint32_t method, std::int32_t called_as,
                    std::uint32_t destination, const char* reason) {
    std::fprintf(stderr, "[zanth] ERZ unpack at 0x%08X (method %d, called as %d) -> 0x%08X failed: %s\n",
                 source, static_cast<int>(method), called_as, destination, reason);
    std::fflush(stderr);
    zanth::stats().erz_errors.fetch_add(1, std::memory_order_relaxed);
}

// The word-wise PIO copy of a block whose length is not a multiple of 4 left its last 1 to 3 bytes
// behind; when this block is the one last copied, they come from the ROM.
void complete_tail(std::uint8_t* rdram, std::uint32_t source, std::uint32_t total) {
    const zanth::boot::BootCopy copy = zanth::boot::last_boot_copy();
    const std::uint32_t copied = copy.destination == source ? copy.length : 0xFFFF'FFFFu;
    const std::uint32_t missing = total - copied;
    if (total <= copied || missing > 3) return;
    if (!zanth::boot::rom_read(rdram, vexil::sign_extend(copy.destination + copied), copy.physical + copied,
                               missing))
        return;
    zanth::stats().pio_tail_fixes.fetch_add(1, std::memory_order_relaxed);
    if (zanth::launch_options().verbose) {
        std::printf(
            "[zanth] Boot_PioCopy tail: completed %u missing byte(s) of the chunk at 0x%08X from the ROM\n",
            missing, source);
        std::fflush(stdout);
    }
}

void zanth_erz_unpack(std::uint8_t* rdram, vexil_context* ctx, std::int32_t called_as) {
    zanth::Stats& stats = zanth::stats();
    const zanth::TimedSection timed("erz", &stats.erz_ns, &stats.erz_ns_max);
    const std::uint32_t source = vexil::get_arg0(rdram, ctx);
    const std::uint32_t destination = vexil::get_arg1(rdram, ctx);
    const bool verbose = zanth::launch_options().verbose;

    if (!vexil::guest_range_valid(source, header_size)) {
        report_failure(source, 0, called_as, destination, "packed block outside guest memory");
        return;
    }
    const std::uint64_t total = std::uint64_t{guest_be32(rdram, source + 8u)} + header_size;
    if (total > max_block_size || !vexil::guest_range_valid(source, total)) {
        report_failure(source, 0, called_as, destination, "packed block too large for guest memory");
        return;
    }
    // The decoder sizes its output by the header, so an output that could not fit is refused first.
    if (!vexil::guest_range_valid(destination, guest_be32(rdram, source + 4u))) {
        report_failure(source, 0, called_as, destination, "output outside guest memory");
        return;
    }
    complete_tail(rdram, source, static_cast<std::uint32_t>(total));

    std::vector<std::uint8_t> block(total);
    for (std::uint32_t k = 0; k < total; ++k) block[k] = vexil::guest::read_u8(rdram, source + k);

    std::vector<std::uint8_t> output;
    zanth::erz::Header header{};
    std::string error;
    const bool unpacked = zanth::erz::unpack(block.data(), block.size(), output, header, error, verbose);
    stats.erz.fetch_add(1, std::memory_order_relaxed);
    if (!unpacked) {
        report_failure(source, header.method, called_as, destination, error.c_str());
        return;
    }
    if (!vexil::guest_range_valid(destination, output.size())) {
        report_failure(source, header.method, called_as, destination, "output outside guest memory");
        return;
    }
    if (header.method != static_cast<std::uint32_t>(called_as)) {
        report_failure(source, header.method, called_as, destination, "method mismatch");
    } else if (verbose && !(header.packed_crc_ok && header.unpacked_crc_ok)) {
        std::printf("[zanth] note: ERZ 0x%08X -> 0x%08X CRC mismatch (packed %s, unpacked %s)\n", source,
                    destination, header.packed_crc_ok ? "ok" : "bad", header.unpacked_crc_ok ? "ok" : "bad");
    }
    if (verbose) {
        std::printf("[zanth] ERZ m%d 0x%08X -> 0x%08X usize 0x%X\n", called_as, source, destination,
                    header.unpacked_size);
        std::fflush(stdout);
    }
    for (std::size_t k = 0; k < output.size(); ++k) {
        vexil::guest::write_u8(rdram, destination + k, output[k]);
    }
}

const bool erz_unpack_entry_bound =
    vexil::bind_host_function(&vexil_host_table::zanth_erz_unpack, &zanth_erz_unpack);

} // namespace
