// A renderer state and display-list processor over the kit's 8 MiB of guest memory, with the demo's
// F3DEX2 build placed in it, for the host's per-task hooks as the renderer context drives them.
#pragma once

#include "lumara/app/emulator_configuration.h"
#include "lumara/app/enhancement_configuration.h"
#include "lumara/app/user_configuration.h"
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/state.h"
#include "lumara/frame/present_queue.h"
#include "lumara/frame/workload_queue.h"
#include "tests/demo/demo_lists.h"
#include "tests/gfx/kit/hook_kit.h"

namespace renderer_kit {

inline constexpr std::uint32_t ucode_text = 0x7'0000, ucode_data = 0x7'2000;

struct Renderer {
    Renderer() {
        Lumara::StateServices services;
        services.workloadQueue = &queue;
        services.presentQueue = &presents;
        services.emulatorConfig = &emulator;
        services.enhancementConfig = &enhancement;
        services.userConfig = &user;
        services.dlProcessor = &processor;
        state.setup(services);
        processor.setup(&state);
        demo_lists::put_segment(memory.rdram(), ucode_text, DEMO_F3DEX2_TEXT_SIZE, DEMO_F3DEX2_TEXT_NAME);
        demo_lists::put_segment(memory.rdram(), ucode_data, DEMO_F3DEX2_DATA_SIZE, DEMO_F3DEX2_DATA_NAME);
        state.rdp->setColorImage(0, 2, 320, 0x40'0000);
    }

    std::uint8_t* rdram() { return memory.rdram(); }

    // The renderer's walk of the list at `list`, with whatever command hook is installed.
    void walk(std::uint32_t list) {
        state.rsp->reset();
        processor.loadUCode(ucode_text, ucode_data, true);
        processor.processDisplayLists(list, reinterpret_cast<Lumara::DisplayList*>(memory.rdram() + list));
    }

    hook_kit::GuestMemory memory;
    std::uint32_t miInterrupt = 0;
    Lumara::WorkloadQueue queue;
    Lumara::PresentQueue presents;
    Lumara::EmulatorConfiguration emulator;
    Lumara::EnhancementConfiguration enhancement;
    Lumara::UserConfiguration user;
    Lumara::State state{memory.rdram(), &miInterrupt, [] {}, hook_kit::GuestMemory::size};
    Lumara::DisplayListProcessor processor;
};

// G_FILLRECT and G_TEXRECT (its first word) over x0..x1, y0..y1 in pixels.
inline std::uint64_t rect_words(std::uint32_t op, float x0, float x1, float y0, float y1) {
    const auto q = [](float v) { return static_cast<std::uint32_t>(v * 4.0f) & 0xFFF; };
    const std::uint32_t w0 = op << 24 | q(x1) << 12 | q(y1);
    const std::uint32_t w1 = q(x0) << 12 | q(y0);
    return std::uint64_t{w0} << 32 | w1;
}

} // namespace renderer_kit
