// How many matrices a frame's pool holds: the game's own 500, or 2048 once both enlarged matrix pools
// were placed. The pools set the enlarged count; the task budget and the matrix hook read it.
#pragma once

#include <cstdint>

namespace zanth::drawdist {

constexpr std::uint32_t game_pool_matrices = 500;
constexpr std::uint32_t enlarged_pool_matrices = 2048;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t game_pool_bytes = game_pool_matrices * matrix_bytes;         // 32,000
constexpr std::uint32_t enlarged_pool_bytes = enlarged_pool_matrices * matrix_bytes; // 131,072

// 2048 once both pools were placed enlarged, else 0; stays for the process once set.
std::uint32_t enlarged_matrix_count();
void set_enlarged_matrix_count(std::uint32_t count);

// The matrices a frame may take now: the enlarged count while it is set and the draw distance is
// extended, else the game's 500.
std::uint32_t matrix_capacity();

} // namespace zanth::drawdist
