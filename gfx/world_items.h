// The world-item draw pass: with the draw distance extended, the hook at the entry of the game's
// World_DrawItems unhides for this draw the items the zone culling hid, gathers the items beyond the
// game's far distance, and has the game's routine draw them farthest first in runs small enough for the
// game's mesh queues, then the game's own items; every skip byte and hide bit it changed is put back.
#pragma once

#include "gfx/model_parts.h"
#include "vexil/host_table.h"

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace zanth::drawdist {

class WorldItemPass {
public:
    // The hook: 1 when the pass drew the items through the game's routine, 0 when the game's routine is
    // to run its own body.
    std::int32_t run(std::uint8_t* rdram, vexil_context* ctx);

    // Back to the start-up state, so the next world pass starts a course.
    void forget();

    static constexpr std::uint32_t max_runs = 16;
    static constexpr std::uint32_t run_light_parts = 400;
    static constexpr std::uint32_t run_heavy_parts = 48;
    static constexpr std::uint16_t held = 0xFFFF;

private:
    struct Candidate {
        float distance;
        std::uint32_t item;
        std::uint32_t parts;
    };
    // Per item, as the digest reports it.
    enum State : std::uint8_t {
        not_visible = 0,
        outside_view = 1,
        own_run = 2,
        held_back = 3,
        extra_run = 4
    };

    void note_course(std::uint8_t* rdram, std::uint32_t list, std::uint32_t view);
    std::int32_t hand_to_game(std::uint32_t reason, bool world, std::uint32_t n, bool active, float far,
                              std::uint32_t view);
    void unhide(std::uint8_t* rdram, std::uint32_t array, std::uint32_t n);
    void print_summary(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t n,
                       std::uint32_t camera) const;
    std::uint32_t group_runs();
    std::chrono::steady_clock::duration draw_runs(std::uint8_t* rdram, vexil_context* ctx,
                                                  std::uint32_t routine, std::uint32_t runs);
    void record_pass(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t n, bool world, bool active,
                     std::uint16_t hide, const vexil_context& ctx, float far, std::uint32_t camera,
                     float limit, const float position[3], std::uint32_t runs);

    std::uint32_t last_frame_count_ = 0;
    std::uint32_t last_list_ = 0;
    std::vector<std::uint32_t> skip_address_;
    std::vector<std::uint8_t> saved_skip_;
    std::vector<std::uint8_t> unhidden_;
    std::vector<std::uint16_t> run_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> restore_;
    std::vector<Candidate> candidates_;
    PartCountCache part_counts_;
    std::uint32_t summaries_ = 0;
    // Filled only while the digest is on.
    std::vector<std::uint16_t> saved_flags_;
    std::vector<std::uint8_t> state_;
    std::vector<std::int32_t> centre_;
    std::vector<std::int32_t> radius_;
};

// The process's pass.
WorldItemPass& world_item_pass();

} // namespace zanth::drawdist

namespace zanth {

// Host table entry 95, at the entry of World_DrawItems (a0 the item list, a1 the camera, a2 the view).
std::int32_t zanth_world_draw_items(std::uint8_t* rdram, vexil_context* ctx);

} // namespace zanth
