/*
 * Builds a scan from its arguments alone: one generator supplies three draws per transform and the
 * rest follows from the index, so equal arguments give equal scans.
 */
#include "gfx/ids_synthetic.h"

namespace zanth::ids {

namespace {

// A linear congruential generator; draws lie in [0, 1) with 24 bits.
class Draws {
public:
    explicit Draws(std::uint32_t seed) : state_(seed * 2'654'435'761u + 1) {}

    float next() {
        state_ = state_ * 1'664'525u + 1'013'904'223u;
        // The top 24 bits fit a float exactly, so the largest draw, 16777215/16777216, stays below
        // 1.
        return static_cast<float>(state_ >> 8) * (1.0f / 16'777'216.0f);
    }

private:
    std::uint32_t state_;
};

} // namespace

void make_synthetic_task(TaskScan& scan, std::uint32_t count, float spread, std::uint32_t parents,
                         float offset, std::uint32_t seed) {
    scan = TaskScan{};
    scan.projection_count = 1;
    // Zero would make the remainder below divide by zero.
    if (parents == 0) parents = 1;
    Draws draws(seed);
    // Going through a signed integer keeps negative offsets defined: -0.5 gives -5, which wraps to
    // 0xFFFFFFFB.
    const auto offset_tenths = static_cast<std::uint32_t>(static_cast<std::int64_t>(10.0f * offset));
    for (std::uint32_t i = 0; i < count; ++i) {
        const float r1 = draws.next(), r2 = draws.next(), r3 = draws.next();
        Transform& t = scan.transforms.emplace_back();
        t.display_list = 0x1000 + (i % parents) * 256;
        t.translation = {r1 * spread + offset, r2 * spread, r3 * spread};
        t.matrix_hash = fnv_word(i, offset_tenths);
        t.signature = i % 3;
        t.vertices = 4;
        t.triangles = 2;
        t.valid = 1;
        t.position = i;
        t.modelview_ordinal = 0;
        const auto position = static_cast<std::int32_t>(i);
        scan.positions.push_back(position);
        scan.first_transform.push_back(position);
        scan.modelview_commands.push_back(0x10'0000 + 8 * i);
    }
}

} // namespace zanth::ids
