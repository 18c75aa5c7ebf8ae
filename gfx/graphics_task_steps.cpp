/*
 * Drives one graphics task through a fixed series of calls on the steps object, which does all the
 * work, and keeps no state between tasks.
 */
#include "gfx/graphics_task_steps.h"

#include "runtime/os_task.h"

namespace zanth::gfx {

namespace {

constexpr std::uint32_t physical_mask = 0x3FFFFFF;

} // namespace

void run_graphics_task(GraphicsTaskSteps& steps, std::uint8_t* rdram, const OSTask& task, std::uint64_t number) {
    const std::uint32_t list = task.data_ptr;
    steps.edge_fix(rdram, list);
    steps.border_fill(rdram, list);
    steps.fog(rdram, list);
    steps.trace(rdram, number, task.ucode, list, task.data_size);
    steps.budget(rdram, list, task.data_size);
    steps.reset_rsp();
    // Masking leaves a 26-bit physical address: 0x80200000 becomes 0x00200000. The edits above get
    // the list address unmasked.
    steps.load_ucode(task.ucode & physical_mask, task.ucode_data & physical_mask);
    steps.begin_interpolation(rdram, list & physical_mask);
    // Asked once, so that a snapshot and its check stay paired.
    const bool canary = steps.canary_enabled();
    if (canary) steps.canary_snapshot(rdram, list);
    steps.stall(number);
    steps.interpret(rdram, list & physical_mask);
    if (canary) steps.canary_check(rdram, number);
    steps.end_interpolation();
}

} // namespace zanth::gfx
