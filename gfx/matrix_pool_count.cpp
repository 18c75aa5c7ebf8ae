/*
 * Holds the enlarged matrix count in one atomic and derives a frame's limit from it.
 */
#include "gfx/matrix_pool_count.h"

#include "gfx/draw_distance_settings.h"

#include <atomic>

namespace zanth::drawdist {

namespace {
std::atomic<std::uint32_t> enlarged{0};
} // namespace

std::uint32_t enlarged_matrix_count() {
    return enlarged.load();
}

void set_enlarged_matrix_count(std::uint32_t count) {
    enlarged.store(count);
}

std::uint32_t matrix_capacity() {
    // Loaded once, so the test and the returned value cannot disagree.
    const std::uint32_t count = enlarged.load();
    return count != 0 && extended() ? count : game_pool_matrices;
}

} // namespace zanth::drawdist
