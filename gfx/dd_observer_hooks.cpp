/*
 * Reads the game's queue and matrix-reset counts from guest memory and raises the matching
 * high-water marks. Both hooks check the symbol table and the address before they read, and return
 * 0 on every path.
 */
#include "gfx/dd_observer_hooks.h"

#include "gfx/dd_governor.h"
#include "gfx/draw_distance_budget.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/game_symbol_source.h"
#include "runtime/guest_memory.h"

#include <atomic>

namespace zanth {

namespace {

constexpr std::uint32_t queue_count_offset = 6284;
constexpr std::uint32_t blend_count_offset = 7320;

std::atomic<std::uint32_t> frame_end_count{0};

} // namespace

std::int32_t zanth_mesh_queue_emit(std::uint8_t* rdram, vexil_context* ctx) {
    drawdist::TimedHook timed;
    const GameSymbols* table = gamehooks::symbols();
    if (table == nullptr || table->gMeshQueue == 0) return 0;
    const std::uint32_t queue = table->gMeshQueue;
    // Emits of other queues, and those the world-item pass causes itself, must not raise the
    // marks.
    if (static_cast<std::uint32_t>(ctx->r4) != queue || drawdist::own_run()) return 0;
    // The blend count lies further in than the queue count, so this check covers the end of both
    // reads. The 64-bit sum cannot wrap round to a low address.
    if (!gamehooks::in_console_memory(queue + std::uint64_t{blend_count_offset})) return 0;
    drawdist::raise_queue_mark(vexil::guest::read_u32(rdram, queue + queue_count_offset));
    if (static_cast<std::uint32_t>(ctx->r5) != 0)
        drawdist::raise_blend_mark(vexil::guest::read_u32(rdram, queue + blend_count_offset));
    return 0;
}

std::int32_t zanth_gfx_frame_end(std::uint8_t* rdram, vexil_context*) {
    drawdist::TimedHook timed;
    // Counted before the symbol checks, so frame_ends moves on even without a symbol table.
    frame_end_count.fetch_add(1);
    const GameSymbols* table = gamehooks::symbols();
    if (table == nullptr || !gamehooks::in_console_memory(table->gMtxResetCount)) return 0;
    drawdist::raise_reset_mark(vexil::guest::read_u32(rdram, table->gMtxResetCount));
    return 0;
}

} // namespace zanth

namespace zanth::drawdist {

std::uint32_t frame_ends() {
    return frame_end_count.load();
}

} // namespace zanth::drawdist
