#include "gfx/far_plane.h"

#include "gfx/draw_distance_settings.h"
#include "gfx/game_symbol_source.h"
#include "runtime/guest_memory.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace zanth::drawdist {

namespace {

std::atomic<std::uint64_t> scaled{0};
std::atomic<float> seen{0.0f};
// What the rule returned last time, 0 when that was the game's own value.
std::atomic<float> last_scaled{0.0f};

} // namespace

float far_plane(std::uint8_t* rdram, float requested) {
    if (!supported()) return requested;
    const TimedHook timed;
    const GameSymbols* table = gamehooks::symbols();
    if (table == nullptr || !gamehooks::in_console_memory(table->gFarPlane)) return requested;
    const float base = std::bit_cast<float>(vexil::guest::read_u32(rdram, table->gFarPlane));
    if (!(base > 0.0f)) return requested;
    // The game passing back what it was given is scaled from its base again, never compounded.
    const float previous = last_scaled.load();
    if (requested != base && (previous == 0.0f || requested != previous)) return requested;
    set_base_far_seen(base);
    const float factor = std::max(1.0f, factor_in_use());
    const float result = std::min(std::max(far_limit, base), factor * base);
    last_scaled.store(result == base ? 0.0f : result);
    set_applied_ratio(result / base);
    if (result != requested) {
        scaled.fetch_add(1);
        seen.store(result);
    }
    return result;
}

std::uint64_t scaled_calls() {
    return scaled.load();
}

void reset_scaled_calls() {
    scaled.store(0);
}

float far_seen() {
    return seen.load();
}

} // namespace zanth::drawdist
