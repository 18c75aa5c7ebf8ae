// How much a model puts into the game's mesh queues: its light parts (textured with the usual material)
// and its heavy parts (untextured, or a material the game draws in two passes). The world-item pass
// bounds each of its runs by these counts.
#pragma once

#include <cstdint>
#include <vector>

namespace zanth::drawdist {

// Heavy parts in the high 16 bits, light parts in the low 16 bits, over the first 256 parts; 0 for a
// model or part table outside the console's memory. Counting stops at the first part outside it.
std::uint32_t model_part_counts(const std::uint8_t* rdram, std::uint32_t model);

constexpr std::uint32_t light_parts(std::uint32_t counts) {
    return counts & 0xFFFF;
}
constexpr std::uint32_t heavy_parts(std::uint32_t counts) {
    return counts >> 16;
}

// Part counts by model index, computed on first use, for one item array and model table.
class PartCountCache {
public:
    // Starts over when the item array or the model count changed.
    void follow(std::uint32_t item_array, std::uint32_t model_count);
    // The counts of model `index` of the model address array `models`; 0 for an index beyond the cache.
    std::uint32_t counts(const std::uint8_t* rdram, std::uint32_t models, std::uint32_t index);

private:
    std::uint32_t item_array_ = 0;
    std::uint32_t model_count_ = 0;
    std::vector<std::uint32_t> counts_;
    std::vector<bool> computed_;
};

} // namespace zanth::drawdist
