/*
 * Converts between 16.16 fixed point and floats, element by element. Reading joins the two halves
 * from their separate blocks; patching turns the stored float back into fixed point, swaps one
 * half and converts again.
 */
#include "lumara/frame/fixed_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lumara {

namespace {

constexpr uint32_t fractionBlockBytes = 32;

uint16_t halfword(const uint8_t* matrix, uint32_t byteOffset) {
    uint16_t value;
    std::memcpy(&value, matrix + byteOffset, sizeof value);
    return value;
}

// The element in 16.16 fixed point, truncated towards zero. Widened, and held within range, so that
// large or non-finite elements of float matrices convert without overflow (NaN gives 0).
int64_t toFixed(float element) {
    const double fixed = std::trunc(double(element) * 65536.0);
    if (std::isnan(fixed)) return 0;
    return static_cast<int64_t>(std::clamp(fixed, -0x1p62, 0x1p62));
}

float fromFixed(int64_t fixed) {
    return float(double(fixed) / 65536.0);
}

} // namespace

float fixedToFloat(int16_t integerHalf, uint16_t fractionHalf) {
    // The sign is extended before the shift and the shift is done unsigned: -1 with fraction
    // 0x8000 becomes 0xFFFF8000, which is -0.5.
    const int32_t fixed = int32_t(uint32_t(int32_t(integerHalf)) << 16 | fractionHalf);
    return float(fixed) * (1.0f / 65536.0f);
}

float fixedMatrixElement(const uint8_t* matrix, uint32_t row, uint32_t column) {
    // Flipping the lowest bit of the column swaps the two halfwords of a word, so column 0 is read
    // from index 1.
    const uint32_t index = row * 4 + (column ^ 1);
    const auto integerHalf = static_cast<int16_t>(halfword(matrix, index * 2));
    return fixedToFloat(integerHalf, halfword(matrix, fractionBlockBytes + index * 2));
}

void fixedMatrixToFloat(const uint8_t* matrix, float* out) {
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t column = 0; column < 4; ++column) {
            out[row * 4 + column] = fixedMatrixElement(matrix, row, column);
        }
    }
}

float setMatrixInteger(float* floatMatrix, uint32_t row, uint32_t column, uint16_t integerHalf) {
    float& element = floatMatrix[row * 4 + column];
    // The mask gives the fraction above the floor, also for negatives: -0.25 is -1 plus 0.75, so
    // setting the integer half to 2 gives 2.75.
    const int64_t fraction = toFixed(element) & 0xFFFF;
    element = fromFixed(int64_t{static_cast<int16_t>(integerHalf)} * 65536 + fraction);
    return element;
}

float setMatrixFraction(float* floatMatrix, uint32_t row, uint32_t column, uint16_t fractionHalf) {
    float& element = floatMatrix[row * 4 + column];
    // The shift rounds down, matching that fraction: -0.25 keeps integer half -1, and a fraction
    // of 0x8000 makes it -0.5.
    const int64_t integerPart = toFixed(element) >> 16;
    element = fromFixed(integerPart * 65536 + fractionHalf);
    return element;
}

} // namespace Lumara
