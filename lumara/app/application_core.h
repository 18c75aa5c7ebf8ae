// What the host hands the renderer about the console: guest memory, the RSP memories, the
// interrupt, RDP command and video-interface registers, and the window. Filled once by the host
// and copied by the renderer application when it is constructed.
#pragma once

#include <cstdint>

namespace Lumara {

struct ApplicationCore {
    void* window = nullptr;         // native window; null asks setup to create its own window
    std::uint8_t* HEADER = nullptr; // 64-byte block standing for the cartridge header
    std::uint8_t* RDRAM = nullptr;  // guest memory base
    std::uint8_t* DMEM = nullptr;   // 4 KiB RSP data memory
    std::uint8_t* IMEM = nullptr;   // 4 KiB RSP instruction memory

    // The renderer ORs 0x01 (SP) and 0x20 (DP) into it, then calls checkInterrupts.
    std::uint32_t* MI_INTR_REG = nullptr;

    std::uint32_t* DPC_START_REG = nullptr;
    std::uint32_t* DPC_END_REG = nullptr;
    std::uint32_t* DPC_CURRENT_REG = nullptr;
    std::uint32_t* DPC_STATUS_REG = nullptr;
    std::uint32_t* DPC_CLOCK_REG = nullptr;
    std::uint32_t* DPC_BUFBUSY_REG = nullptr;
    std::uint32_t* DPC_PIPEBUSY_REG = nullptr;
    std::uint32_t* DPC_TMEM_REG = nullptr;

    std::uint32_t* VI_STATUS_REG = nullptr;
    std::uint32_t* VI_ORIGIN_REG = nullptr;
    std::uint32_t* VI_WIDTH_REG = nullptr;
    std::uint32_t* VI_INTR_REG = nullptr;
    std::uint32_t* VI_V_CURRENT_LINE_REG = nullptr;
    std::uint32_t* VI_TIMING_REG = nullptr; // burst
    std::uint32_t* VI_V_SYNC_REG = nullptr;
    std::uint32_t* VI_H_SYNC_REG = nullptr;
    std::uint32_t* VI_LEAP_REG = nullptr;
    std::uint32_t* VI_H_START_REG = nullptr;
    std::uint32_t* VI_V_START_REG = nullptr;
    std::uint32_t* VI_V_BURST_REG = nullptr;
    std::uint32_t* VI_X_SCALE_REG = nullptr;
    std::uint32_t* VI_Y_SCALE_REG = nullptr;

    // Called after an interrupt bit was raised.
    void (*checkInterrupts)() = nullptr;
};

// Twenty-nine pointer-sized slots; the host fills them by position.
static_assert(sizeof(ApplicationCore) == 29 * sizeof(void*));

} // namespace Lumara
