#include "runtime/stick_gate.h"

#include <algorithm>
#include <cmath>

namespace drovik::input {

namespace {

// The console's single-precision constants: nearest floats for the angles, the gate's shape as given.
constexpr float pi = 3.14159265358979323846f;
constexpr float two_pi = 6.28318530717958647692f;
constexpr float half_pi = 1.57079632679489661923f;
constexpr float quarter_pi = 0.78539816339744830962f;
constexpr float gate_scale = 80.7239f;
constexpr float gate_angle = 1.3941457f;

std::int8_t truncated(float value) {
    return static_cast<std::int8_t>(static_cast<int>(value));
}

} // namespace

StickPosition map_stick(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    const float magnitude = std::min(1.0f, std::sqrt(x * x + y * y));
    const float angle = std::atan2(y, x);
    // The angle folded into the first half of an octant, where the gate's edge is a straight line.
    float folded = std::fmod(two_pi + angle, half_pi);
    if (folded > quarter_pi) folded = half_pi - folded;
    const float radius = gate_scale / std::sin(pi - folded - gate_angle) * magnitude;
    return {truncated(std::cos(angle) * radius), truncated(std::sin(angle) * radius)};
}

} // namespace drovik::input
