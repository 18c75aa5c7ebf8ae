/* Float and double arithmetic under each of the four rounding modes; every result as its bit pattern. */
#include "rt.h"

/* Applies float and double operations to every pair of these inputs, once per rounding mode, and
   folds the result bits into hashes. The inputs are volatile so that the arithmetic happens at run
   time, under the mode set at the top of the pass. One differing bit in a result is meant to show
   up in that mode's lines. */
static volatile float fin[] = {1.0f, 3.0f, -7.25f, 1e-3f, 16777217.0f, 0.1f, -2.5f, 123456.789f};
static volatile double din[] = {1.0, 3.0, -7.25, 1e-3, 9007199254740993.0, 0.1, -2.5, 123456.789};

static void set_rounding(unsigned mode) {
    /* This writes the whole control register, so exception flags and enables are cleared along
       with the mode change. */
    __asm__ volatile("ctc1 %0, $31" : : "r"(mode));
}

static unsigned fbits(float f) {
    union {
        float f;
        unsigned u;
    } v = {f};
    return v.u;
}

static unsigned long long dbits(double d) {
    union {
        double d;
        unsigned long long u;
    } v = {d};
    return v.u;
}

int main(void) {
    static const char* names[] = {"nearest", "zero", "up", "down"};
    for (unsigned mode = 0; mode < 4; ++mode) {
        set_rounding(mode);
        unsigned fh = 0;
        unsigned long long dh = 0;
        int ih = 0;
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                const float a = fin[i], b = fin[j];
                const double c = din[i], d = din[j];
                fh = fh * 31 + fbits(a + b) + fbits(a - b) * 3 + fbits(a * b) * 5 + fbits(a / b) * 7;
                dh = dh * 31 + dbits(c + d) + dbits(c - d) * 3 + dbits(c * d) * 5 + dbits(c / d) * 7;
                /* Narrowing the quotient rounds a second time in the current mode. The comparisons
                   add 3 for less, 6 for equal and 0 for greater. */
                fh = fh * 31 + fbits((float)(c / d)) + (a < b) + (a <= b) * 2 + (a == b) * 4;
                ih = ih * 7 + (int)(a * 1000.0f) + (int)(c * 1000.0);
            }
            /* Negative inputs are negated first, so the square root never yields a NaN. */
            fh = fh * 31 + fbits(__builtin_sqrtf(fin[i] < 0 ? -fin[i] : fin[i]));
            dh = dh * 31 + dbits(__builtin_sqrt(din[i] < 0 ? -din[i] : din[i])) + dbits((double)fin[i]);
            fh = fh * 31 + fbits((float)(i * 100003 - 7));
        }
        print(names[mode]);
        print("\n");
        report32("float", fh);
        report64("double", dh);
        report32("int", (unsigned)ih);
    }
    set_rounding(0);
    return 0;
}
