// Prints seeded random matrices and vertices with what the matrix helpers compute from them, one
// record a line, for matrix_math_oracle.py to recompute with numpy.
#include "lumara/frame/matrix_math.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Each round draws three matrices and a vertex, prints them, then prints every result computed
// from them, so a reader can recompute a round from its own lines. The generator state is passed
// by reference through all the draws, so a seed fixes the whole output and changing the order or
// number of draws changes every later value.
Lumara::Matrix4 randomMatrix(uint32_t& state, bool affine) {
    Lumara::Matrix4 m;
    // Values start in [-2, 2); the next line moves the diagonal, elements 0, 5, 10 and 15, to [1,
    // 5).
    for (float& v : m.m) v = Lumara::randomFloat(state) * 4.0f - 2.0f;
    for (int i = 0; i < 4; ++i) m.m[i * 5] += 3.0f; // keeps the matrices well conditioned
    if (affine) {
        m.m[3] = m.m[7] = m.m[11] = 0.0f;
        m.m[15] = 1.0f;
    }
    return m;
}

void print(const char* name, const float* values, int count) {
    std::printf("%s", name);
    // Nine significant digits are enough to recover a float exactly.
    for (int i = 0; i < count; ++i) std::printf(" %.9g", values[i]);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: matrix_math_dump SEED COUNT\n");
        return 2;
    }
    // Base 0 accepts decimal, 0x and octal seeds.
    uint32_t state = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0));
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        const Lumara::Matrix4 a = randomMatrix(state, false);
        const Lumara::Matrix4 b = randomMatrix(state, false);
        const Lumara::Matrix4 affine = randomMatrix(state, true);
        // Braces evaluate left to right, which fixes the order of the three draws.
        const Lumara::Float4 vertex{Lumara::randomFloat(state) * 200 - 100,
                                    Lumara::randomFloat(state) * 200 - 100,
                                    Lumara::randomFloat(state) * 200 - 100, 1.0f};
        print("a", a.m, 16);
        print("b", b.m, 16);
        print("affine", affine.m, 16);
        print("vertex", &vertex.x, 4);
        print("inverse", Lumara::inverseMatrix(a).m, 16);
        print("product", Lumara::multiplyMatrix(a, b).m, 16);
        const float det = Lumara::determinant(a);
        print("determinant", &det, 1);
        const Lumara::Float4 clip = Lumara::transformPoint(vertex, Lumara::multiplyMatrix(a, b));
        print("clip", &clip.x, 4);
        const Lumara::DecomposedMatrix parts(affine);
        // Copied to a float because print reads floats.
        const float negative = parts.negative;
        print("translation", &parts.translation.x, 3);
        print("scale", &parts.scale.x, 3);
        print("negative", &negative, 1);
        print("composed", Lumara::composeMatrix(parts).m, 16);
    }
    return 0;
}
