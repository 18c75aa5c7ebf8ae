/*
 * Turns the guest's cartridge calls into do_dma calls and direct ROM reads. The two init entries
 * write a handle record at a fixed guest address and return that address; the osEPi transfer
 * entries later read the base address back out of the handle they are given, so it must be filled
 * first. The start-DMA entries finish the copy before they return, leave the completion message to
 * do_dma and answer 0. The raw DMA entries end the process instead.
 */
#include "runtime/pi_entries.h"

#include "runtime/cartridge_image.h"
#include "runtime/error_handling.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/pi_dma.h"

#include <string>

namespace vexil {

namespace {

// Offsets in the console library's PI handle and I/O message records.
constexpr std::uint32_t handle_type = 4;
constexpr std::uint32_t handle_domain = 9;
constexpr std::uint32_t handle_base_address = 0xC;
// These offsets count from the I/O message record passed in a1. Each names a 32-bit word, unlike
// the type and domain above, which are single bytes in the handle.
constexpr std::uint32_t message_queue = 4;
constexpr std::uint32_t message_dram_address = 8;
constexpr std::uint32_t message_device_address = 0xC;
constexpr std::uint32_t message_size = 0x10;

// Writes only the type, domain and base address; the other bytes of the record keep whatever guest
// memory held.
void fill_handle(std::uint8_t* rdram, std::uint32_t handle, std::uint8_t type, std::uint32_t base_address) {
    guest::write_u8(rdram, handle + handle_type, type);
    guest::write_u8(rdram, handle + handle_domain, 0);
    guest::write_u32(rdram, handle + handle_base_address, base_address);
}

[[noreturn]] void raw_dma_called(const char* name) {
    const std::string text =
        std::string("Stub `") + name +
        "` function called!\nMost games do not call this function directly, which means the libultra "
        "function\nthat uses this function was not properly named.\n\nIf you triggered this message, please "
        "make sure you have properly identified\nevery libultra function on your vexililed game. If you are "
        "sure every libultra\nfunction has been identified and you still get this problem then open an issue "
        "on\nthe Kalvonic Github repository mentioning the game you are trying to\nvexilile and steps to "
        "reproduce the issue.\n\nThe application will close now, bye and good luck!";
    drovik::error_handling::message_box(text.c_str());
    drovik::error_handling::exit_with_status("runtime/pi_entries", __LINE__, name, 1);
}

} // namespace

void osCartRomInit_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    // Masked to 29 bits, this base becomes 0x10000000, the start of the ROM in do_dma's address
    // map.
    fill_handle(rdram, cartridge_handle_address, 0, 0xB000'0000u);
    // The address has its top bit set, so the signed cast makes it negative and it widens with
    // ones in the upper half, as the console does with 32-bit values.
    set_return(ctx, static_cast<std::int32_t>(cartridge_handle_address));
}

void osDriveRomInit_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    // Masked to 29 bits, this base becomes 0x06000000, which lies below pi_sram_base; with device
    // address 0, do_dma therefore only warns.
    fill_handle(rdram, drive_rom_handle_address, 1, 0xA600'0000u);
    set_return(ctx, static_cast<std::int32_t>(drive_rom_handle_address));
}

void osCreatePiManager_vexil(std::uint8_t*, vexil_context*) {}

void osPiRawStartDma_vexil(std::uint8_t*, vexil_context*) {
    raw_dma_called("osPiRawStartDma_vexil");
}

void osEPiRawStartDma_vexil(std::uint8_t*, vexil_context*) {
    raw_dma_called("osEPiRawStartDma_vexil");
}

void osPiStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    // Drops the segment bits and forces the ROM base in, so 0xB0001000, 0x10001000 and a bare
    // 0x1000 all become 0x10001000. This entry thus reaches only do_dma's ROM branch, where a
    // non-zero direction throws.
    const std::uint32_t physical = (get_arg3(rdram, ctx) & 0x0FFF'FFFFu) | cartridge_rom_base;
    do_dma(rdram, get_stack_arg(rdram, ctx, 6), sign_extend(get_stack_arg(rdram, ctx, 4)), physical,
           get_stack_arg(rdram, ctx, 5), get_arg2(rdram, ctx));
    set_return(ctx, 0);
}

void osEPiStartDma_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t handle = get_arg0(rdram, ctx);
    const std::uint32_t message = get_arg1(rdram, ctx);
    // Base and device address are joined with OR, not added, so a device address may be an offset
    // or already hold the base: 0x1000 and 0x10001000 with base 0xB0000000 both end as 0x10001000
    // after the mask.
    const std::uint32_t physical = (guest::read_u32(rdram, message + message_device_address) |
                                    guest::read_u32(rdram, handle + handle_base_address)) &
                                   0x1FFF'FFFFu;
    do_dma(rdram, guest::read_u32(rdram, message + message_queue),
           sign_extend(guest::read_u32(rdram, message + message_dram_address)), physical,
           guest::read_u32(rdram, message + message_size), get_arg2(rdram, ctx));
    set_return(ctx, 0);
}

// Reads one word at once and posts no message. An address below the ROM leaves the guest word
// untouched, and v0 is 0 in either case.
void osEPiReadIo_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t handle = get_arg0(rdram, ctx);
    const std::uint32_t physical =
        (guest::read_u32(rdram, handle + handle_base_address) | get_arg1(rdram, ctx)) & 0x1FFF'FFFFu;
    if (physical > cartridge_rom_base) {
        read_rom_into_memory(rdram, sign_extend(get_arg2(rdram, ctx)), physical, 4);
    }
    set_return(ctx, 0);
}

namespace {
// Runs during static initialisation. The && chain binds in order, and an entry is bound only if
// the one before it reported success.
const bool pi_entries_bound =
    bind_host_function(&vexil_host_table::osCartRomInit_vexil, &osCartRomInit_vexil) &&
    bind_host_function(&vexil_host_table::osCreatePiManager_vexil, &osCreatePiManager_vexil) &&
    bind_host_function(&vexil_host_table::osEPiRawStartDma_vexil, &osEPiRawStartDma_vexil);
} // namespace

} // namespace vexil
