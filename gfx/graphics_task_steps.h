// The steps of one graphics task on the Gfx Thread and the order they run in: the host's display-list
// edits before anything reads the lists, the tracer and the draw-distance budget, the renderer's reset
// and microcode, the interpolation hooks around the renderer's walk, and the canary's snapshot after
// every intended edit. The renderer context supplies the real steps; tests record them.
#pragma once

#include <cstdint>

struct OSTask;

namespace zanth::gfx {

class GraphicsTaskSteps {
public:
    virtual ~GraphicsTaskSteps() = default;

    virtual void edge_fix(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual void border_fill(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual void fog(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual void trace(std::uint8_t* rdram, std::uint64_t task, std::uint32_t ucode, std::uint32_t list,
                       std::uint32_t size) = 0;
    virtual void budget(std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) = 0;
    virtual void reset_rsp() = 0;
    // Addresses masked to the console's physical range.
    virtual void load_ucode(std::uint32_t text, std::uint32_t data) = 0;
    virtual void begin_interpolation(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual bool canary_enabled() = 0;
    virtual void canary_snapshot(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual void stall(std::uint64_t task) = 0;
    virtual void interpret(std::uint8_t* rdram, std::uint32_t list) = 0;
    virtual void canary_check(std::uint8_t* rdram, std::uint64_t task) = 0;
    virtual void end_interpolation() = 0;
};

// Runs `task`, graphics task `number` (counted from 0), through `steps`.
void run_graphics_task(GraphicsTaskSteps& steps, std::uint8_t* rdram, const OSTask& task, std::uint64_t number);

} // namespace zanth::gfx
