// The host functions that generated code calls for float operations it does not emit inline: conversion
// to an integer with each instruction's rounding (by the rule of "vexil/float_to_int.h", which translated C
// code follows too) and the square roots. Each takes its float or double in the first float argument
// register and returns through the usual result register.
#pragma once

#include "translator/operations.h"

#include <optional>

namespace N64Vexil::live {

struct FloatHelper {
    enum class Result { int32, int64, single, double_ };
    const void* function = nullptr;
    bool double_argument = false; // a double, else a float
    Result result = Result::int32;
};

// The helper of a conversion or square root (the truncating conversions included, which generated code
// calls only for an input that the processor's own conversion cannot give); nothing for other operations.
std::optional<FloatHelper> float_helper(UnaryOperation operation);

} // namespace N64Vexil::live
