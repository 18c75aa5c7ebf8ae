#include "gfx/lumara_core.h"

#include "runtime/vi_registers.h"

#include <array>

namespace zanth::gfx {

namespace {

std::array<std::uint8_t, 64> header{};
std::array<std::uint8_t, 4096> dmem{};
std::array<std::uint8_t, 4096> imem{};
// The eight RDP command-interface registers, after the MI word.
std::array<std::uint32_t, 8> rdp_registers{};

void check_interrupts() {}

} // namespace

std::uint32_t mi_interrupt = 0;

Lumara::ApplicationCore make_application_core(std::uint8_t* rdram, void* window) {
    Lumara::ApplicationCore core;
    core.window = window;
    core.HEADER = header.data();
    core.RDRAM = rdram;
    core.DMEM = dmem.data();
    core.IMEM = imem.data();
    core.MI_INTR_REG = &mi_interrupt;
    std::uint32_t** rdp_slots[] = {&core.DPC_START_REG,   &core.DPC_END_REG,     &core.DPC_CURRENT_REG,
                                   &core.DPC_STATUS_REG,  &core.DPC_CLOCK_REG,   &core.DPC_BUFBUSY_REG,
                                   &core.DPC_PIPEBUSY_REG, &core.DPC_TMEM_REG};
    for (std::size_t i = 0; i < rdp_registers.size(); ++i) *rdp_slots[i] = &rdp_registers[i];

    // The runtime keeps the latched registers in one record that lives for the process; the renderer
    // reads them through these pointers at each screen update.
    auto* vi = const_cast<drovik::ViRegisters*>(drovik::renderer::current_vi_registers());
    core.VI_STATUS_REG = &vi->status;
    core.VI_ORIGIN_REG = &vi->origin;
    core.VI_WIDTH_REG = &vi->width;
    core.VI_INTR_REG = &vi->v_intr;
    core.VI_V_CURRENT_LINE_REG = &vi->v_current;
    core.VI_TIMING_REG = &vi->burst;
    core.VI_V_SYNC_REG = &vi->v_sync;
    core.VI_H_SYNC_REG = &vi->h_sync;
    core.VI_LEAP_REG = &vi->leap;
    core.VI_H_START_REG = &vi->h_start;
    core.VI_V_START_REG = &vi->v_start;
    core.VI_V_BURST_REG = &vi->v_burst;
    core.VI_X_SCALE_REG = &vi->x_scale;
    core.VI_Y_SCALE_REG = &vi->y_scale;
    core.checkInterrupts = &check_interrupts;
    return core;
}

} // namespace zanth::gfx
