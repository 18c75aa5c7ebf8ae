// The cartridge image and the parallel interface: DMA into and out of guest memory under the byte rule,
// the SRAM save area by save type, clipping, completion messages and the PI replacements.
#include "runtime/cartridge_image.h"
#include "runtime/external_messages.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/message_queue.h"
#include "runtime/pi_dma.h"
#include "runtime/pi_entries.h"
#include "runtime/save_buffer.h"
#include "runtime/save_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pi_dma_test {

using namespace vexil;

// The queue record, its message array and the word that receives a message all lie within the
// 0x300 bytes that SetUp clears. The DMA target is kept well apart from them.
constexpr std::uint32_t queue = 0x8030'0000u;
constexpr std::uint32_t queue_messages = 0x8030'0100u;
constexpr std::uint32_t received = 0x8030'0200u;
constexpr std::uint32_t target = 0x8010'0000u;
// SetUp fills the target with this value, so a byte that still holds it after a DMA was not
// written.
constexpr std::uint8_t untouched = 0xEE;

// The guest memory is reserved on the first call and then shared by all the tests, which is why
// SetUp has to restore the areas they use.
std::uint8_t* rdram() {
    static std::uint8_t* const memory = reserve_guest_memory();
    return memory;
}

// The product alone would repeat every 256 bytes; adding offset >> 8 makes neighbouring pages
// differ, so a copy from the wrong page shows. Offset 0 gives 1 and offset 0x1000 gives 0x11.
std::uint8_t rom_byte(std::size_t offset) {
    return static_cast<std::uint8_t>(offset * 13 + (offset >> 8) + 1);
}

class PiDma : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(rdram(), nullptr);
        // The image is 0x4000 bytes long and starts at physical address 0x10000000, so its last
        // byte is at 0x10003FFF.
        std::vector<std::uint8_t> rom(0x4000);
        for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = rom_byte(i);
        set_rom_contents(std::move(rom));
        std::memset(rdram() + guest::offset(target), untouched, 0x100);
        std::memset(rdram() + guest::offset(queue), 0, 0x300);
        drovik::create_message_queue(rdram(), queue, queue_messages, 8);
    }
    // Delivers what the test left posted, so no later test finds it.
    void TearDown() override {
        drovik::dequeue_external_messages(rdram());
        set_rom_contents({});
    }

    // The completion message, when one was posted.
    std::optional<std::uint32_t> take_message() {
        // Completions are posted as external messages, so they must be delivered before the queue
        // is looked at. A transfer's message has the value 0, so an empty optional, not 0, stands
        // for no message.
        drovik::dequeue_external_messages(rdram());
        if (!drovik::dequeue_guest_message(rdram(), queue, received, false)) return std::nullopt;
        return guest::read_u32(rdram(), received);
    }

    std::string dma_warnings(std::uint32_t physical, std::uint32_t size, std::uint32_t direction,
                             std::uint32_t guest_address = target) {
        testing::internal::CaptureStderr();
        // A guest address is passed as a sign-extended 64-bit register value: 0x80100000 becomes
        // 0xFFFFFFFF80100000. Direction 0 copies from the device into guest memory and 1 copies
        // the other way.
        do_dma(rdram(), queue, sign_extend(guest_address), physical, size, direction);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PiDma, ReadsFollowTheByteRuleForEveryLength) {
    // The lengths include whole words and every remainder, since a partial last word is where a
    // wrong byte order would spill over.
    for (std::uint32_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u}) {
        SCOPED_TRACE(length);
        std::memset(rdram() + guest::offset(target), untouched, 0x100);
        EXPECT_EQ(dma_warnings(0x1000'1000u, length, 0), "");
        for (std::uint32_t i = 0; i < length; ++i) {
            // The byte for guest address A is kept at host offset A ^ 3, so the first byte of a
            // word is at host offset 3. Looking at the raw memory as well as through read_u8 shows
            // that the copy itself follows the rule.
            EXPECT_EQ(rdram()[guest::offset(target + i) ^ 3u], rom_byte(0x1000 + i)) << i;
            EXPECT_EQ(guest::read_u8(rdram(), target + i), rom_byte(0x1000 + i)) << i;
        }
        for (std::uint32_t i = length; i < 16; ++i)
            EXPECT_EQ(guest::read_u8(rdram(), target + i), untouched) << i;
        EXPECT_EQ(take_message(), 0u);
    }
    // An unaligned start in guest memory and in the image.
    std::memset(rdram() + guest::offset(target), untouched, 0x100);
    // Six bytes go from image offset 5 to target + 3 through target + 8. Source and destination
    // cross their word boundaries at different points, and target + 9 must keep its fill.
    do_dma(rdram(), queue, target + 3, 0x1000'0005u, 6, 0);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(guest::read_u8(rdram(), target + 3 + i), rom_byte(5 + i));
    EXPECT_EQ(guest::read_u8(rdram(), target + 9), untouched);
    EXPECT_EQ(take_message(), 0u);
}

TEST_F(PiDma, RangesPastTheImageOrGuestMemoryAreClippedWithAWarningAndStillComplete) {
    // The image ends at 0x10004000, so four of the eight bytes exist. Those four are copied and
    // the rest of the target keeps its fill.
    const std::string past_end = dma_warnings(0x1000'3FFCu, 8, 0);
    EXPECT_NE(past_end.find("[WARN] ROM read of 0x8 bytes from phys address 0x10003FFC"), std::string::npos)
        << past_end;
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(guest::read_u8(rdram(), target + i), rom_byte(0x3FFC + i));
    for (std::uint32_t i = 4; i < 8; ++i) EXPECT_EQ(guest::read_u8(rdram(), target + i), untouched);
    EXPECT_EQ(take_message(), 0u);

    // This address lies wholly past the image, so nothing is copied, yet the completion is still
    // posted; a guest thread waiting for it would otherwise never wake.
    EXPECT_NE(dma_warnings(0x1100'0000u, 4, 0).find("clipped to 0x0 bytes"), std::string::npos);
    EXPECT_EQ(take_message(), 0u);

    // The last two bytes of writable guest memory, and nothing beyond.
    const std::string guest_end = dma_warnings(0x1000'0000u, 8, 0, 0x9FFF'FFFEu);
    EXPECT_NE(guest_end.find("clipped to 0x2 bytes"), std::string::npos) << guest_end;
    EXPECT_EQ(guest::read_u8(rdram(), 0x9FFF'FFFEu), rom_byte(0));
    EXPECT_EQ(guest::read_u8(rdram(), 0x9FFF'FFFFu), rom_byte(1));
    EXPECT_EQ(take_message(), 0u);
}

TEST_F(PiDma, UnknownRegionsWarnAndPostNothing) {
    // 0x07FFFFFF is the last address below the SRAM area at 0x08000000. Unlike a clipped transfer,
    // one to an unknown region posts no completion.
    EXPECT_EQ(dma_warnings(0x07FF'FFFFu, 4, 0),
              "[WARN] PI DMA read from unknown region, phys address 0x07FFFFFF\n");
    EXPECT_EQ(dma_warnings(0x0400'0000u, 4, 1),
              "[WARN] PI DMA write to unknown region, phys address 0x04000000\n");
    EXPECT_EQ(take_message(), std::nullopt);
    EXPECT_EQ(guest::read_u8(rdram(), target), untouched);
}

TEST_F(PiDma, RomWritesAreRefused) {
    try {
        do_dma(rdram(), queue, target, 0x1000'0000u, 4, 1);
        // Reached only if do_dma returned normally. An exception of another type gets past the
        // handler and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ROM DMA write unimplemented");
    }
    // The error is thrown before a completion is posted, so the queue stays empty.
    EXPECT_EQ(take_message(), std::nullopt);
}

TEST_F(PiDma, SramIsReachedUnderTheSaveTypesThatAllowIt) {
    for (SaveType type : {SaveType::Sram, SaveType::AllowAll}) {
        SCOPED_TRACE(static_cast<int>(type));
        set_save_type(type);
        // Shrinking to nothing first discards what the previous save type left behind. The check
        // below that byte 0x103 is 0 relies on a fresh buffer.
        resize_save_buffer(0);
        resize_save_buffer(save_buffer_size(type));
        const std::uint8_t saved[] = {0x11, 0x22, 0x33, 0x44, 0x55};
        save_write(saved, 0, sizeof saved);

        EXPECT_EQ(dma_warnings(0x0800'0000u, 5, 0), "");
        for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(guest::read_u8(rdram(), target + i), saved[i]);
        EXPECT_EQ(guest::read_u8(rdram(), target + 5), untouched);
        EXPECT_EQ(take_message(), 0u);

        // Three bytes, 0xA0 to 0xA2, go from target + 0x20 to save offset 0x100. The byte at 0x103
        // must stay 0, which shows that the length was not rounded up to a word.
        for (std::uint32_t i = 0; i < 3; ++i) guest::write_u8(rdram(), target + 0x20 + i, 0xA0 + i);
        EXPECT_EQ(dma_warnings(0x0800'0100u, 3, 1, target + 0x20), "");
        const std::vector<std::uint8_t> buffer = save_buffer_copy();
        EXPECT_EQ(buffer[0x100], 0xA0);
        EXPECT_EQ(buffer[0x102], 0xA2);
        EXPECT_EQ(buffer[0x103], 0);
        EXPECT_EQ(take_message(), 0u);

        // Starting two bytes before the end of the buffer and asking for four leaves two bytes
        // outside it, whatever size the save type has.
        const auto end = static_cast<std::uint32_t>(save_buffer_size(type));
        const std::string clipped = dma_warnings(0x0800'0000u + end - 2, 4, 0);
        EXPECT_NE(clipped.find("clipped to the save buffer"), std::string::npos) << clipped;
        EXPECT_EQ(take_message(), 0u);
    }
}

TEST_F(PiDma, SramUnderAnotherSaveTypeEndsTheProcess) {
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, so threads already running in the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (SaveType type : {SaveType::None, SaveType::Eep4k, SaveType::Eep16k, SaveType::Flashram}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Both calls run in the child process, so the parent's save type does not change. The
        // outer parentheses keep the comma from splitting the macro's argument.
        EXPECT_EXIT((set_save_type(type), do_dma(rdram(), queue, target, 0x0800'0000u, 4, 0)),
                    testing::ExitedWithCode(1),
                    "Attempted to use SRAM saving with other save type\nExiting with exit status '1'\\. "
                    "Function do_dma, at file runtime/pi_dma:");
    }
}

TEST_F(PiDma, CartridgeHandleAndStartDmaEntries) {
    vexil_context ctx{};
    host_function_table().osCartRomInit_vexil(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8080'0000ull);
    // Clearing the result register shows that the second call sets it again, to the same handle as
    // the first.
    ctx.r2 = 0;
    host_function_table().osCartRomInit_vexil(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8080'0000ull);
    EXPECT_EQ(guest::read_u8(rdram(), 0x8080'0004u), 0);
    EXPECT_EQ(guest::read_u8(rdram(), 0x8080'0009u), 0);
    // Offset 0xC of a handle holds its base address. The drive handle at 0x8080005C has the same
    // layout, with its type byte at 0x80800060 and its base at 0x80800068.
    EXPECT_EQ(guest::read_u32(rdram(), 0x8080'000Cu), 0xB000'0000u);
    osDriveRomInit_vexil(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0xFFFF'FFFF'8080'005Cull);
    EXPECT_EQ(guest::read_u8(rdram(), 0x8080'0060u), 1);
    EXPECT_EQ(guest::read_u32(rdram(), 0x8080'0068u), 0xA600'0000u);

    // osEPiStartDma (handle, I/O message, direction): the device address is ORed with the handle's base.
    constexpr std::uint32_t message = 0x8030'0280u;
    // The I/O message holds the queue at +4, the guest address at +8, the device address at +0xC
    // and the size at +0x10. Device address 0x200 combined with base 0xB0000000 reads from image
    // offset 0x200.
    guest::write_u32(rdram(), message + 4, queue);
    guest::write_u32(rdram(), message + 8, target);
    guest::write_u32(rdram(), message + 0xC, 0x0000'0200u);
    guest::write_u32(rdram(), message + 0x10, 3);
    ctx.r4 = sign_extend(0x8080'0000u);
    ctx.r5 = sign_extend(message);
    ctx.r6 = 0;
    // A value other than 0 is put in the result register first, so the 0 checked afterwards must
    // come from the call.
    ctx.r2 = 7;
    osEPiStartDma_vexil(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(guest::read_u8(rdram(), target + i), rom_byte(0x200 + i));
    EXPECT_EQ(take_message(), 0u);

    // osPiStartDma: cartridge address in a3, the rest on the guest stack.
    constexpr std::uint32_t sp = 0x8030'0400u;
    ctx.r29 = sign_extend(sp);
    ctx.r6 = 0;
    ctx.r7 = 0xB000'0300u;
    // The calling convention keeps the first 16 stack bytes for the four register arguments, so
    // the fifth starts at sp + 0x10: guest address, then size, then queue.
    guest::write_u32(rdram(), sp + 0x10, target + 0x40);
    guest::write_u32(rdram(), sp + 0x14, 2);
    guest::write_u32(rdram(), sp + 0x18, queue);
    ctx.r2 = 7;
    osPiStartDma_vexil(rdram(), &ctx);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(guest::read_u8(rdram(), target + 0x40), rom_byte(0x300));
    EXPECT_EQ(guest::read_u8(rdram(), target + 0x41), rom_byte(0x301));
    EXPECT_EQ(guest::read_u8(rdram(), target + 0x42), untouched);
    EXPECT_EQ(take_message(), 0u);

    // osEPiReadIo: one ROM word into a guest word; the ROM's first address itself is left out.
    ctx.r4 = sign_extend(0x8080'0000u);
    ctx.r5 = 0x10;
    ctx.r6 = sign_extend(target + 0x80);
    osEPiReadIo_vexil(rdram(), &ctx);
    // The guest is big-endian, so the byte at the lowest image offset becomes the top byte of the
    // word.
    EXPECT_EQ(guest::read_u32(rdram(), target + 0x80),
              std::uint32_t{rom_byte(0x10)} << 24 | std::uint32_t{rom_byte(0x11)} << 16 |
                  std::uint32_t{rom_byte(0x12)} << 8 | rom_byte(0x13));
    ctx.r5 = 0;
    ctx.r6 = sign_extend(target + 0x90);
    osEPiReadIo_vexil(rdram(), &ctx);
    EXPECT_EQ(guest::read_u8(rdram(), target + 0x90), untouched);
}

TEST(PiDmaDeathTest, RawDmaStubsEndTheProcessNamingThemselves) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vexil_context ctx{};
    // The stubs are given a null memory pointer, since they are expected to print their text and
    // exit without using guest memory.
    EXPECT_EXIT(host_function_table().osEPiRawStartDma_vexil(nullptr, &ctx), testing::ExitedWithCode(1),
                "^Stub `osEPiRawStartDma_vexil` function called!\nMost games do not call this function "
                "directly(.|\n)*The application will close now, bye and good luck!\nExiting with exit status "
                "'1'\\. Function osEPiRawStartDma_vexil, at file runtime/pi_entries:");
    EXPECT_EXIT(osPiRawStartDma_vexil(nullptr, &ctx), testing::ExitedWithCode(1),
                "^Stub `osPiRawStartDma_vexil` function called!\n(.|\n)*Function osPiRawStartDma_vexil");
}

} // namespace pi_dma_test
