#include "firstrun/build_stages.h"

#include <algorithm>

namespace zanth::firstrun {

namespace {

// Sums of the weights before each stage, kept as constants so the bar never shows
// rounding drift from adding the weights up.
constexpr std::array<double, 7> stage_base{0.0, 0.02, 0.05, 0.13, 0.14, 0.74, 0.96};

} // namespace

std::string_view stage_label(unsigned stage) {
    return stage < build_stages.size() ? build_stages[stage].label : std::string_view{};
}

double progress_fraction(const BuildProgress& progress) {
    int32_t s = progress.stage.load();
    int32_t d = progress.done.load();
    int32_t t = progress.total.load();
    if (s < 0) return 0.0;
    if (s > 6) return 1.0;
    double r = t > 0 ? std::min(static_cast<double>(d) / static_cast<double>(t), 1.0) : 0.0;
    r = std::max(r, 0.0);
    return std::min(stage_base[s] + build_stages[s].weight * r, 0.999);
}

} // namespace zanth::firstrun
