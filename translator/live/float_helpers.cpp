/*
 * Turns a float-to-integer conversion or square root into the address of a plain host function,
 * together with what a caller needs to pass the argument and take the result. A conversion is one
 * template instance put together from an input type, an output type and a rounding function. The
 * rounding is done in double, and vexil_to_s32 or vexil_to_s64 then makes the integer.
 * float_helper picks the instance by operation; nothing here keeps state, but the cvt conversions
 * depend on the rounding mode of the calling thread.
 */
#include "translator/live/float_helpers.h"

#include "vexil/float_to_int.h"

#include <cmath>
#include <cstdint>

namespace N64Vexil::live {

namespace {

double truncate(double x) {
    return x; // the conversion itself truncates
}
double current_mode(double x) {
    return std::nearbyint(x);
}
double half_away_from_zero(double x) {
    return std::round(x);
}
double upward(double x) {
    return std::ceil(x);
}
double downward(double x) {
    return std::floor(x);
}

// Widening a float to double is exact, so one rounding function on doubles serves both input types
// without rounding twice.
template <class In, class Out, double (*Rounding)(double)> Out convert(In x) {
    const double rounded = Rounding(static_cast<double>(x));
    // The width of Out selects the conversion at compile time; a type that is not four bytes wide
    // takes the 64-bit path.
    if constexpr (sizeof(Out) == sizeof(int32_t))
        return vexil_to_s32(rounded);
    else
        return vexil_to_s64(rounded);
}

float square_root_float(float x) {
    return std::sqrt(x);
}
double square_root_double(double x) {
    return std::sqrt(x);
}

// The argument and result kinds come from the same types as the function, so they cannot disagree
// with its signature.
template <class In, class Out, double (*Rounding)(double)> FloatHelper conversion() {
    return {reinterpret_cast<const void*>(&convert<In, Out, Rounding>), sizeof(In) == sizeof(double),
            sizeof(Out) == sizeof(int32_t) ? FloatHelper::Result::int32 : FloatHelper::Result::int64};
}

} // namespace

std::optional<FloatHelper> float_helper(UnaryOperation operation) {
    using U = UnaryOperation;
    switch (operation) {
    case U::trunc_w_from_s:
        return conversion<float, int32_t, truncate>();
    case U::trunc_w_from_d:
        return conversion<double, int32_t, truncate>();
    case U::trunc_l_from_s:
        return conversion<float, int64_t, truncate>();
    case U::trunc_l_from_d:
        return conversion<double, int64_t, truncate>();
    case U::cvt_w_from_s:
        return conversion<float, int32_t, current_mode>();
    case U::cvt_w_from_d:
        return conversion<double, int32_t, current_mode>();
    case U::cvt_l_from_s:
        return conversion<float, int64_t, current_mode>();
    case U::cvt_l_from_d:
        return conversion<double, int64_t, current_mode>();
    case U::round_w_from_s:
        return conversion<float, int32_t, half_away_from_zero>();
    case U::round_w_from_d:
        return conversion<double, int32_t, half_away_from_zero>();
    case U::round_l_from_s:
        return conversion<float, int64_t, half_away_from_zero>();
    case U::round_l_from_d:
        return conversion<double, int64_t, half_away_from_zero>();
    case U::ceil_w_from_s:
        return conversion<float, int32_t, upward>();
    case U::ceil_w_from_d:
        return conversion<double, int32_t, upward>();
    case U::ceil_l_from_s:
        return conversion<float, int64_t, upward>();
    case U::ceil_l_from_d:
        return conversion<double, int64_t, upward>();
    case U::floor_w_from_s:
        return conversion<float, int32_t, downward>();
    case U::floor_w_from_d:
        return conversion<double, int32_t, downward>();
    case U::floor_l_from_s:
        return conversion<float, int64_t, downward>();
    case U::floor_l_from_d:
        return conversion<double, int64_t, downward>();
    // The float root has its own function because it takes and returns a float in the low part of
    // the register; a double version would misread the argument.
    case U::sqrt_float:
        return FloatHelper{reinterpret_cast<const void*>(&square_root_float), false,
                           FloatHelper::Result::single};
    case U::sqrt_double:
        return FloatHelper{reinterpret_cast<const void*>(&square_root_double), true,
                           FloatHelper::Result::double_};
    default:
        return std::nullopt;
    }
}

} // namespace N64Vexil::live
