// The game's own byte loops for filling and copying memory, done by the host inside the console's
// 8 MiB. Whole aligned words are moved directly: memory holds the console's words in host order, so a
// word-aligned run of bytes is a run of host words.
#include "host/frame_time.h"
#include "host/stats.h"
#include "runtime/boot_rom.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills and copies above this size leave a span in the frame-time recorder.
constexpr std::uint32_t span_threshold = 4095;

void finish(vexil_context* ctx, std::uint32_t destination, std::uint32_t length, const char* span,
            std::uint64_t start_ns) {
    vexil::set_return(ctx, static_cast<std::int32_t>(destination));
    zanth::stats().guest_mem_bytes.fetch_add(length, std::memory_order_relaxed);
    if (length > span_threshold) zanth::ftime::record_span(span, start_ns);
}

bool zanth_memset(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint64_t start_ns = zanth::ftime::now_ns();
    const std::uint32_t destination = vexil::get_arg0(rdram, ctx);
    const std::uint8_t value = static_cast<std::uint8_t>(vexil::get_arg1(rdram, ctx));
    const std::uint32_t length = vexil::get_arg2(rdram, ctx);
    if (!zanth::boot::guest_range_ok(destination, length)) return false;

    std::uint32_t address = destination;
    const std::uint32_t end = destination + length;
    while (address != end && (address & 3u) != 0) vexil::guest::write_u8(rdram, address++, value);
    const std::uint32_t words_end = address + ((end - address) & ~3u);
    // Every byte of these words gets the same value, so their order inside the word does not matter.
    std::memset(rdram + vexil::guest::offset(address), value, words_end - address);
    address = words_end;
    while (address != end) vexil::guest::write_u8(rdram, address++, value);

    finish(ctx, destination, length, "memset", start_ns);
    return true;
}

// Byte by byte in ascending order, as the game's loop does: a destination just above its source
// repeats the source's first bytes.
void copy_bytes(std::uint8_t* rdram, std::uint32_t destination, std::uint32_t source, std::uint32_t length) {
    for (std::uint32_t k = 0; k < length; ++k) {
        vexil::guest::write_u8(rdram, destination + k, vexil::guest::read_u8(rdram, source + k));
    }
}

bool zanth_memcpy(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint64_t start_ns = zanth::ftime::now_ns();
    const std::uint32_t destination = vexil::get_arg0(rdram, ctx);
    const std::uint32_t source = vexil::get_arg1(rdram, ctx);
    const std::uint32_t length = vexil::get_arg2(rdram, ctx);
    if (!zanth::boot::guest_range_ok(destination, length) || !zanth::boot::guest_range_ok(source, length))
        return false;

    const bool inside_source = destination > source && destination < source + length;
    if (inside_source || ((destination ^ source) & 3u) != 0) {
        copy_bytes(rdram, destination, source, length);
    } else {
        const std::uint32_t head = std::min(length, (4u - (destination & 3u)) & 3u);
        copy_bytes(rdram, destination, source, head);
        const std::uint32_t words = (length - head) & ~3u;
        // The destination is not above the source inside it, so a forward move gives the bytes the
        // ascending byte loop gives.
        std::memmove(rdram + vexil::guest::offset(destination + head),
                     rdram + vexil::guest::offset(source + head), words);
        copy_bytes(rdram, destination + head + words, source + head + words, length - head - words);
    }

    finish(ctx, destination, length, "memcpy", start_ns);
    return true;
}

const bool bound_memset = vexil::bind_host_function(&vexil_host_table::zanth_memset, &zanth_memset);
const bool bound_memcpy = vexil::bind_host_function(&vexil_host_table::zanth_memcpy, &zanth_memcpy);

} // namespace
