/*
 * Routes a cartridge copy by its physical address to the ROM image, to the save buffer, or to a
 * warning and nothing more. The save route passes through sram_transfer, which checks the save
 * type before it touches the buffer. The copy is made on the calling thread and the completion
 * message is queued after it, so a guest thread that waits on the queue finds the bytes in place.
 */
#include "runtime/pi_dma.h"

#include "runtime/cartridge_image.h"
#include "runtime/error_handling.h"
#include "runtime/external_messages.h"
#include "runtime/guest_range.h"
#include "runtime/save_buffer.h"
#include "runtime/save_types.h"

#include <cstdio>
#include <stdexcept>

namespace vexil {

namespace {

// The save buffer clips what it is given on its own; this only tells about it.
void warn_when_sram_clipped(std::uint64_t guest_address, std::uint32_t offset, std::uint32_t size) {
    const std::uint64_t buffer = save_buffer_length();
    // The sum is taken in 64 bits: offset 0x100 with size 0xFFFFFF80 would wrap to 0x80 in 32 bits
    // and pass for a small copy.
    if (std::uint64_t{offset} + size <= buffer && clip_to_guest(guest_address, size) == size) return;
    std::fprintf(stderr,
                 "[WARN] PI DMA of 0x%X bytes at SRAM offset 0x%X with guest address 0x%08X is clipped to "
                 "the save buffer (0x%llX bytes) and guest memory\n",
                 size, offset, static_cast<std::uint32_t>(guest_address),
                 static_cast<unsigned long long>(buffer));
}

void sram_transfer(std::uint8_t* rdram, std::uint64_t guest_address, std::uint32_t physical_address,
                   std::uint32_t size, bool write) {
    if (!sram_allowed()) {
        drovik::error_handling::message_box("Attempted to use SRAM saving with other save type");
        drovik::error_handling::exit_with_status("runtime/pi_dma", __LINE__, "do_dma", 1);
    }
    // do_dma sends only addresses from pi_sram_base up to the ROM base here, so the subtraction
    // cannot wrap: 0x08000100 gives offset 0x100.
    const std::uint32_t offset = physical_address - pi_sram_base;
    warn_when_sram_clipped(guest_address, offset, size);
    if (write) {
        save_write_from_guest(rdram, guest_address, offset, size);
    } else {
        save_read_to_guest(rdram, guest_address, offset, size);
    }
}

} // namespace

void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::uint64_t guest_address,
            std::uint32_t physical_address, std::uint32_t size, std::uint32_t direction) {
    const bool write = direction != 0;
    // The ROM range is tested first and the unknown range second, which leaves exactly the SRAM
    // range for the last branch.
    if (physical_address >= cartridge_rom_base) {
        if (write) throw std::runtime_error("ROM DMA write unimplemented");
        read_rom_into_memory(rdram, guest_address, physical_address, size);
    } else if (physical_address < pi_sram_base) {
        std::fprintf(stderr,
                     write ? "[WARN] PI DMA write to unknown region, phys address 0x%08X\n"
                           : "[WARN] PI DMA read from unknown region, phys address 0x%08X\n",
                     physical_address);
        // Leaves before the message is queued, because nothing was copied.
        return;
    } else {
        sram_transfer(rdram, guest_address, physical_address, size, write);
    }
    drovik::enqueue_external_message(queue, 0, false, drovik::MessageKind::PI);
}

} // namespace vexil
