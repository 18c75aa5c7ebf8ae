/*
 * Calls the boot-time host functions through the host function table, with their arguments laid in
 * the registers of a context, and checks guest memory, counters and exact log lines. BootHooks
 * installs a synthetic ROM and offers the call and memory helpers; PiEvents adds a guest message
 * queue to observe what the DMA and event hooks post. The cartridge copy and the unpacker are also
 * tested as a pair, because the unpacker uses the record of the last copy to complete a cut-off
 * block. Counters are compared with a value read beforehand, since earlier tests in the same
 * process may have raised them.
 */
#include "guest_memory_suite.h"

#include "gamedata/erz_pack.h"
#include "host/frame_time.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "runtime/boot_copy_record.h"
#include "runtime/boot_rom.h"
#include "runtime/cartridge_image.h"
#include "runtime/events.h"
#include "runtime/external_messages.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/message_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace boot_hooks_test {

using vexil::guest::read_u8;
using vexil::guest::write_u8;

constexpr std::uint32_t rom_size = 0x40000;
constexpr std::uint32_t window_end = 0x8080'0000u;

// The `offset >> 8` term keeps the pattern from repeating every 256 bytes, so a copy from the
// wrong page shows: offset 0 gives 3, while offset 0x100 gives 0 + 3 + 1 = 4 in the low byte.
std::uint8_t rom_byte(std::uint32_t offset) {
    return static_cast<std::uint8_t>(offset * 7 + 3 + (offset >> 8));
}

// Bytes that pack poorly, so the packed size follows the data's length.
std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> data(size);
    // The + 1 keeps seed 0 from starting at zero, a state the shifts and xors below could not
    // leave. The same seed gives the same bytes on each run.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return data;
}

// Data whose container (packed with `method`) is `remainder` bytes past a multiple of 4.
struct Block {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> packed;
};
// Tries growing sizes from 200, each with its own noise, until the packed length leaves the wanted
// remainder. `remainder` must be 0 to 3: there is no upper limit on the size, so a value that
// cannot occur would loop without end.
Block block_with_length_remainder(std::uint32_t remainder, int method = 1) {
    for (std::size_t size = 200;; ++size) {
        Block b{noise(size, static_cast<std::uint32_t>(size)), {}};
        b.packed = zanth::erz::pack(b.data, method);
        if (b.packed.size() % 4 == remainder) return b;
    }
}

class BootHooks : public guest_test::GuestMemorySuite {
protected:
    void SetUp() override {
        GuestMemorySuite::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before `rdram` is used.
        if (HasFatalFailure()) return;
        // Clears the first 8 MiB, guest 0x8000'0000 up to 0x8080'0000. Many checks below read zero
        // as "nothing was written here".
        std::memset(rdram, 0, 0x80'0000);
        std::vector<std::uint8_t> rom(rom_size);
        for (std::uint32_t i = 0; i < rom_size; ++i) rom[i] = rom_byte(i);
        vexil::set_rom_contents(std::move(rom));
        // The cartridge base word as the console's boot leaves it.
        vexil::guest::write_u32(rdram, zanth::boot::cartridge_base_word, 0xB000'0000u);
        // The launch options belong to the process, so TearDown restores the value saved here
        // after a test has switched it.
        verbose_before = zanth::launch_options().verbose;
    }
    void TearDown() override {
        vexil::set_rom_contents({});
        zanth::mutable_launch_options().verbose = verbose_before;
    }

    // Arguments go into r4 to r7 sign-extended, the form in which a 64-bit MIPS register holds a
    // 32-bit value. r2 starts with a marker, so a test that expects a zero result knows the hook
    // wrote it.
    vexil_context call_args(std::uint32_t a0, std::uint32_t a1 = 0, std::uint32_t a2 = 0,
                            std::uint32_t a3 = 0) {
        vexil_context ctx{};
        ctx.r2 = 0x1234'5678u;
        ctx.r4 = vexil::sign_extend(a0);
        ctx.r5 = vexil::sign_extend(a1);
        ctx.r6 = vexil::sign_extend(a2);
        ctx.r7 = vexil::sign_extend(a3);
        return ctx;
    }
    // Passes on the hook's own result: true when the copy was made, false when the range was
    // refused.
    bool pio_copy(std::uint32_t rom_offset, std::uint32_t destination, std::uint32_t length) {
        vexil_context ctx = call_args(rom_offset, destination, length);
        return vexil::host_function_table().zanth_boot_pio_copy(rdram, &ctx);
    }
    // The method is a plain C++ argument of the hook and does not travel in a guest register.
    void unpack(std::uint32_t source, std::uint32_t destination, std::int32_t method) {
        vexil_context ctx = call_args(source, destination);
        vexil::host_function_table().zanth_erz_unpack(rdram, &ctx, method);
    }
    // Goes through `write_u8` byte by byte, as `get` does through `read_u8`, so the tests need not
    // know how guest bytes are ordered inside `rdram`.
    void put(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t k = 0; k < bytes.size(); ++k) write_u8(rdram, address + k, bytes[k]);
    }
    std::vector<std::uint8_t> get(std::uint32_t address, std::size_t length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t k = 0; k < length; ++k) bytes[k] = read_u8(rdram, address + k);
        return bytes;
    }
    // Puts `bytes` into the ROM image at `offset`.
    void put_rom(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
        // The image is replaced as a whole, so it is copied, patched and installed again. `offset`
        // plus the size of `bytes` must stay within the image, because `std::copy` checks no
        // bounds.
        std::vector<std::uint8_t> rom(vexil::get_rom().begin(), vexil::get_rom().end());
        std::copy(bytes.begin(), bytes.end(), rom.begin() + offset);
        vexil::set_rom_contents(std::move(rom));
    }

    bool verbose_before = false;
    zanth::Stats& stats = zanth::stats();
};

TEST_F(BootHooks, EntriesOfTheBootHooksAreBound) {
    for (std::size_t entry : {77u, 80u, 81u, 82u, 84u, 85u, 86u}) {
        EXPECT_TRUE(vexil::host_function_bound(entry)) << vexil::host_function_name(entry);
    }
}

TEST_F(BootHooks, PioCopyCopiesWholeWordsFromTheCartridgeAndRecordsTheCopy) {
    const std::uint64_t pio = stats.pio.load();
    // The length is cut to whole words, 0x1003 & ~3 = 0x1000, and the record holds the cut length.
    // ROM offset 0x100 is recorded as physical 0x1000'0100, which matches the base word
    // 0xB000'0000 without its segment bits plus the offset.
    EXPECT_TRUE(pio_copy(0x100, 0x8010'0000u, 0x1003));
    EXPECT_EQ(stats.pio.load(), pio + 1);
    const zanth::boot::BootCopy copy = zanth::boot::last_boot_copy();
    EXPECT_EQ(copy.destination, 0x8010'0000u);
    EXPECT_EQ(copy.length, 0x1000u);
    EXPECT_EQ(copy.physical, 0x1000'0100u);
    // The step is odd, so successive samples fall on different byte positions within a word and a
    // byte-order slip would show.
    for (std::uint32_t k = 0; k < 0x1000; k += 0x3F)
        EXPECT_EQ(read_u8(rdram, 0x8010'0000u + k), rom_byte(0x100 + k));
    EXPECT_EQ(read_u8(rdram, 0x8010'0FFFu), rom_byte(0x10FF));
    EXPECT_EQ(read_u8(rdram, 0x8010'1000u), 0) << "the three bytes past the last whole word stay uncopied";

    testing::internal::CaptureStderr();
    // Half of this range exists: it starts 4 bytes before the end of the ROM and asks for 8. The
    // copy is refused as a whole, so even the 4 readable bytes do not arrive.
    EXPECT_FALSE(pio_copy(rom_size - 4, 0x8020'0000u, 8));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zanth] ROM read out of range: phys 0x1003FFFC len 0x8 (rom 0x40000)\n");
    EXPECT_EQ(get(0x8020'0000u, 8), std::vector<std::uint8_t>(8, 0));
}

TEST_F(BootHooks, UnpackCompletesTheTailOfTheBlockLastCopiedByPio) {
    // The packed length is 4n + 3, so the word-wise copy brings 4n bytes and leaves the last three
    // out. The unpacker can fetch them because the source address equals the destination in the
    // copy record.
    const Block b = block_with_length_remainder(3);
    put_rom(0x2000, b.packed);
    const std::uint32_t source = 0x8010'0000u;
    const std::uint32_t destination = 0x8030'0000u;
    ASSERT_TRUE(pio_copy(0x2000, source, static_cast<std::uint32_t>(b.packed.size())));
    const std::uint64_t fixes = stats.pio_tail_fixes.load();
    const std::uint64_t errors = stats.erz_errors.load();
    const std::uint64_t count = stats.erz.load();
    zanth::mutable_launch_options().verbose = true;
    testing::internal::CaptureStdout();
    unpack(source, destination, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stats.pio_tail_fixes.load(), fixes + 1);
    EXPECT_EQ(stats.erz_errors.load(), errors);
    EXPECT_EQ(stats.erz.load(), count + 1);
    char line[200];
    std::snprintf(
        line, sizeof line,
        "[zanth] Boot_PioCopy tail: completed 3 missing byte(s) of the chunk at 0x80100000 from the ROM\n"
        "[zanth] ERZ m1 0x80100000 -> 0x80300000 usize 0x%zX\n",
        b.data.size());
    EXPECT_EQ(out, line);
    // The missing bytes are written back to the source block in guest memory, not merely used
    // while unpacking.
    EXPECT_EQ(get(source, b.packed.size()), b.packed);
    EXPECT_EQ(get(destination, b.data.size()), b.data);
}

TEST_F(BootHooks, TailIsLeftAloneForAnotherBlockOrMoreThanThreeMissingBytes) {
    const Block b = block_with_length_remainder(3);
    put_rom(0x2000, b.packed);
    const std::uint32_t length = static_cast<std::uint32_t>(b.packed.size());
    const std::uint64_t fixes = stats.pio_tail_fixes.load();

    // Copied, but another copy came last: the unpack never reads the ROM.
    ASSERT_TRUE(pio_copy(0x2000, 0x8010'0000u, length));
    // The record describes one copy, so this one, to another address, displaces the first and the
    // unpacker can no longer tell where that block came from.
    ASSERT_TRUE(pio_copy(0x100, 0x8020'0000u, 0x10));
    testing::internal::CaptureStderr();
    unpack(0x8010'0000u, 0x8030'0000u, 1);
    testing::internal::GetCapturedStderr();
    // `length & ~3u` is where the missing bytes begin: a length of 203 would give 200, with bytes
    // 200 to 202 still zero.
    EXPECT_EQ(get(0x8010'0000u + (length & ~3u), 3), std::vector<std::uint8_t>(3, 0));

    // Four bytes missing: not a tail of the word-wise copy.
    const Block even = block_with_length_remainder(0);
    put_rom(0x8000, even.packed);
    const std::uint32_t even_length = static_cast<std::uint32_t>(even.packed.size());
    // `even_length - 4` is itself a multiple of 4, so this copy loses nothing to rounding and the
    // gap is a whole word.
    ASSERT_TRUE(pio_copy(0x8000, 0x8040'0000u, even_length - 4));
    testing::internal::CaptureStderr();
    unpack(0x8040'0000u, 0x8050'0000u, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(get(0x8040'0000u + even_length - 4, 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(stats.pio_tail_fixes.load(), fixes);
}

TEST_F(BootHooks, MethodMismatchStillWritesTheOutputAndCountsAnError) {
    const std::vector<std::uint8_t> data = noise(3000, 9);
    const std::vector<std::uint8_t> packed = zanth::erz::pack(data, 2);
    put(0x8011'0000u, packed);
    const std::uint64_t errors = stats.erz_errors.load();
    zanth::mutable_launch_options().verbose = false;
    testing::internal::CaptureStderr();
    // The block is packed with method 2 and called as 1. The output still comes out right, so the
    // container's own method decides how it is unpacked and the argument is merely checked against
    // it. The odd destination also shows that output needs no alignment.
    unpack(0x8011'0000u, 0x8030'0001u, 1);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "[zanth] ERZ unpack at 0x80110000 (method 2, called as 1) -> 0x80300001 failed: method mismatch\n");
    EXPECT_EQ(stats.erz_errors.load(), errors + 1);
    EXPECT_EQ(get(0x8030'0001u, data.size()), data);

    testing::internal::CaptureStderr();
    unpack(0x8011'0000u, 0x8040'0000u, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Still one error above the start: the matching call added none.
    EXPECT_EQ(stats.erz_errors.load(), errors + 1);
    EXPECT_EQ(get(0x8040'0000u, data.size()), data);
}

TEST_F(BootHooks, FailedUnpacksPrintTheirLineCountAnErrorAndLeaveMemoryAlone) {
    const std::vector<std::uint8_t> packed = zanth::erz::pack(noise(500, 4), 1);
    std::vector<std::uint8_t> bad_magic = packed;
    bad_magic[0] = 'X';
    std::vector<std::uint8_t> huge = packed;
    huge[8] = huge[9] = huge[10] = 0xFF;
    struct Case {
        const char* name;
        std::uint32_t source;
        std::vector<std::uint8_t> block; // placed at the source when it is writable
        std::uint32_t destination;
        std::string reason;
    };
    // The expected lines report method 0 even where the block was packed with method 1; a
    // mismatch, by contrast, prints the block's real method. In the third row 0x9FFF'FF00 leaves
    // just 0x100 bytes before writable memory ends at 0xA000'0000, too few for a packed block made
    // from 500 bytes of noise.
    const Case cases[] = {
        {"bad magic", 0x8011'0000u, bad_magic, 0x8030'0000u,
         "(method 0, called as 1) -> 0x80300000 failed: bad magic"},
        {"packed size beyond any cartridge", 0x8011'0000u, huge, 0x8030'0000u,
         "(method 0, called as 1) -> 0x80300000 failed: packed block too large for guest memory"},
        {"block running past writable memory", 0x9FFF'FF00u, packed, 0x8030'0000u,
         "(method 0, called as 1) -> 0x80300000 failed: packed block too large for guest memory"},
        {"header outside writable memory",
         0xA000'0000u,
         {},
         0x8030'0000u,
         "(method 0, called as 1) -> 0x80300000 failed: packed block outside guest memory"},
        {"output past writable memory", 0x8011'0000u, packed, 0x9FFF'FF00u,
         "(method 0, called as 1) -> 0x9FFFFF00 failed: output outside guest memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(rdram, 0, 0x80'0000);
        // Offset 0x1FFF'F000 is guest 0x9FFF'F000, the last page of writable memory. It lies
        // outside the cleared 8 MiB, so it gets its own known pattern for the row whose output
        // would start there.
        std::memset(rdram + 0x1FFF'F000, 0xCC, 0x1000);
        std::size_t room = c.block.size();
        // Keeps the test's own writes inside writable memory: from 0x9FFF'FF00 at most 0x100 bytes
        // are placed. The comparison also guards the subtraction, which would wrap for a source
        // above 0xA000'0000.
        if (c.source < 0xA000'0000u) room = std::min<std::size_t>(room, 0xA000'0000u - c.source);
        for (std::size_t k = 0; k < room; ++k) write_u8(rdram, c.source + k, c.block[k]);
        // Taken after the block is placed, so a difference found later can come from the unpack
        // alone.
        const std::vector<std::uint8_t> destination_before =
            get(std::min(c.destination, 0x9FFF'FF00u), 0x100);
        const std::uint64_t errors = stats.erz_errors.load();
        testing::internal::CaptureStderr();
        unpack(c.source, c.destination, 1);
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "[zanth] ERZ unpack at 0x%08X ", c.source);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(prefix) + c.reason + "\n");
        EXPECT_EQ(stats.erz_errors.load(), errors + 1);
        EXPECT_EQ(get(std::min(c.destination, 0x9FFF'FF00u), 0x100), destination_before);
    }
}

class PiEvents : public BootHooks {
protected:
    static constexpr std::uint32_t queue = 0x8060'0000u;
    static constexpr std::uint32_t messages = 0x8060'0100u;
    static constexpr std::uint32_t scratch = 0x8060'0200u;

    void SetUp() override {
        BootHooks::SetUp();
        // Clears out messages still pending from earlier tests before the queue is created, so
        // they cannot turn up in `received`.
        drovik::dequeue_external_messages(rdram);
        drovik::create_message_queue(rdram, queue, messages, 8);
    }
    // The registrations are the process's: none is left, nor any message for this queue.
    void TearDown() override {
        // Verbose goes off first because registering the PI event prints a line while it is on.
        // The registrations are then cleared before the queue is drained, so no later event can
        // post to it.
        zanth::mutable_launch_options().verbose = false;
        set_event(4, 0, 0);
        set_event(8, 0, 0);
        received();
        BootHooks::TearDown();
    }
    void raw_dma(vexil_context& ctx) { vexil::host_function_table().zanth_pi_raw_start_dma(rdram, &ctx); }
    void set_event(std::uint32_t event, std::uint32_t q, std::uint32_t message) {
        vexil_context ctx = call_args(event, q, message);
        vexil::host_function_table().zanth_set_event_mesg(rdram, &ctx);
    }
    // Messages posted by the host wait outside guest memory until they are moved into the guest
    // queue, hence the first call. The dequeue is told not to block, so the loop ends once the
    // queue is empty. Reading also empties the queue, and a second call returns just what came
    // since.
    std::vector<std::uint32_t> received() {
        drovik::dequeue_external_messages(rdram);
        std::vector<std::uint32_t> got;
        while (drovik::dequeue_guest_message(rdram, queue, scratch, false)) {
            got.push_back(vexil::guest::read_u32(rdram, scratch));
        }
        return got;
    }
};

TEST_F(PiEvents, RawDmaCopiesThenPostsThePiMessageAndRefusesCartridgeWrites) {
    set_event(8, queue, 0x55);
    const std::uint64_t dmas = stats.raw_dma.load();
    const std::uint64_t bytes = stats.raw_dma_bytes.load();

    // The destination and the length are both odd. The last of the 0x11 bytes, index 0x10, must
    // hold ROM offset 0x310; the word-wise boot copy would have stopped before it.
    vexil_context read = call_args(0, 0x300, 0x8012'0001u, 0x11);
    raw_dma(read);
    EXPECT_EQ(read.r2, 0u);
    EXPECT_EQ(get(0x8012'0001u, 0x11)[0x10], rom_byte(0x310)) << "the length keeps its low bits";
    EXPECT_EQ(received(), std::vector<std::uint32_t>{0x55});

    // Direction 1 would write to the cartridge. The call still returns 0 and posts its message,
    // since a game waiting on the queue for the end of the transfer would otherwise never go on.
    vexil_context write = call_args(1, 0x300, 0x8013'0000u, 0x20);
    testing::internal::CaptureStderr();
    raw_dma(write);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zanth] osPiRawStartDma write (dir 1) to 0x10000300 unsupported\n");
    EXPECT_EQ(write.r2, 0u);
    EXPECT_EQ(get(0x8013'0000u, 0x20), std::vector<std::uint8_t>(0x20, 0));
    EXPECT_EQ(received(), std::vector<std::uint32_t>{0x55}) << "the refused write still posts its message";

    // A destination outside writable memory is refused; the game still gets its message.
    vexil_context outside = call_args(0, 0x300, 0x9FFF'FFF0u, 0x20);
    testing::internal::CaptureStderr();
    raw_dma(outside);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zanth] ROM read to 0x9FFFFFF0 len 0x20 lies outside guest memory\n");
    EXPECT_EQ(received(), std::vector<std::uint32_t>{0x55});

    EXPECT_EQ(stats.raw_dma.load(), dmas + 3);
    // Refused transfers count with the length they asked for: 0x11 + 0x20 + 0x20 = 0x51 bytes over
    // three calls.
    EXPECT_EQ(stats.raw_dma_bytes.load(), bytes + 0x11 + 0x20 + 0x20);
}

TEST_F(PiEvents, OnlyThePiEventStaysWithTheHook) {
    set_event(4, queue, 0x44);
    {
        // The registration is read with the events mutex held. The block gives the mutex back
        // before the next `set_event`, so a registration that takes it cannot deadlock.
        std::lock_guard lock(drovik::events::events_mutex());
        const drovik::events::EventMessage sp = drovik::events::registered_locked(drovik::events::Event::SP);
        EXPECT_EQ(sp.queue, queue);
        EXPECT_EQ(sp.message, 0x44u);
    }
    set_event(4, 0, 0);
    zanth::mutable_launch_options().verbose = true;
    testing::internal::CaptureStdout();
    set_event(8, queue, 0x88);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[zanth] osSetEventMesg(OS_EVENT_PI, mq=0x80600000, msg=0x88)\n");
}

TEST_F(PiEvents, RawDmaBeforeAnyPiRegistrationPostsNothing) {
    // The threadsafe style runs this test again in a fresh process, so registrations made by
    // earlier tests, which the hook would remember, do not exist there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when no message arrived, 1 otherwise. `_Exit`
    // ends it at once, without TearDown or exit handlers.
    EXPECT_EXIT(
        {
            vexil_context ctx = call_args(0, 0x300, 0x8012'0000u, 0x10);
            raw_dma(ctx);
            std::_Exit(received().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^\\[zanth\\] osPiRawStartDma with no OS_EVENT_PI queue registered\n$");
}

} // namespace boot_hooks_test
