/* Single instructions on chosen operands, one result line each. Some lines show where the translation
 * follows its own documented rule instead of the processor (the test names them). */
#include "rt.h"

/* Runs chosen MIPS instructions through inline assembly and prints the raw register results, so
   that two executions can be compared line by line. The groups cover division, shifts and
   compares, partial word access, and float to integer conversion. They run in a fixed order from
   main, and the conversion group changes the rounding mode and puts it back before each new
   operand. */
#define R32(name, asm_text, a, b)                                                                            \
    do {                                                                                                     \
        unsigned out_;                                                                                       \
        __asm__ volatile(asm_text : "=&r"(out_) : "r"(a), "r"(b));                                           \
        report32(name, out_);                                                                                \
    } while (0)

#define R32_1(name, asm_text, a)                                                                             \
    do {                                                                                                     \
        unsigned out_;                                                                                       \
        __asm__ volatile(asm_text : "=&r"(out_) : "r"(a));                                                   \
        report32(name, out_);                                                                                \
    } while (0)

/* Every ordered pair is divided, which brings in zero divisors and 0x80000000 by -1, whose
   quotient does not fit in 32 signed bits. The loop bounds of 7 must match this list. */
static volatile int values[] = {7, -7, 0, -1, (int)0x80000000, 3, 37};

static void divisions(void) {
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            unsigned lo, hi, ulo, uhi;
            const int a = values[i], b = values[j];
            /* With $0 as destination the assembler emits the bare divide, without its usual checks
               for zero and overflow. LO receives the quotient and HI the remainder: -7 by 3 gives
               -2 and -1, while divu on the same bits gives 0x55555553 and 0. */
            __asm__ volatile("div $0, %2, %3\n\tmflo %0\n\tmfhi %1" : "=&r"(lo), "=&r"(hi) : "r"(a), "r"(b));
            __asm__ volatile("divu $0, %2, %3\n\tmflo %0\n\tmfhi %1"
                             : "=&r"(ulo), "=&r"(uhi)
                             : "r"(a), "r"(b));
            /* MIPS leaves LO and HI undefined for a zero divisor, so these lines carry a name of
               their own. */
            print(b == 0 ? "div0 " : "div ");
            print_hex((unsigned)a, 8);
            print(" ");
            print_hex((unsigned)b, 8);
            print(" ");
            print_hex(lo, 8);
            print(" ");
            print_hex(hi, 8);
            print(" ");
            print_hex(ulo, 8);
            print(" ");
            print_hex(uhi, 8);
            print("\n");
        }
    }
}

static void shifts(void) {
    /* Variable shifts use only the low five bits of the count: 33 acts as 1 and gives 2468acf0, 63
       acts as 31 and 36 acts as 4. */
    R32("sllv_33", "sllv %0, %1, %2", 0x12345678, 33);
    R32("srlv_63", "srlv %0, %1, %2", 0x87654321, 63);
    R32("srav_36", "srav %0, %1, %2", 0x87654321, 36);
    R32("slt_neg", "slt %0, %1, %2", -1, 1);
    R32("sltu_neg", "sltu %0, %1, %2", -1, 1);
    /* The immediate is sign-extended to 0xFFFFFFFF and then compared as unsigned, so 5 is below it
       and the result is 1. */
    R32_1("sltiu_ffff", "sltiu %0, %1, -1", 5);
    R32("mult_hi", "mult %1, %2\n\tmfhi %0", 0x80000000, 0x7FFFFFFF);
    R32("multu_hi", "multu %1, %2\n\tmfhi %0", 0x80000000, 0xFFFFFFFF);
}

static unsigned char memory[16] __attribute__((aligned(8)));

static void unaligned(void) {
    for (int i = 0; i < 16; ++i) memory[i] = (unsigned char)(0x10 + i * 0x11);
    for (int offset = 0; offset < 4; ++offset) {
        /* Each instruction replaces only part of its register, so the fill patterns show which
           bytes survive and the operands must be read-write. In big-endian order, offset 1 gives
           657687aa for lwl and 55555465 for lwr. */
        unsigned left = 0xAAAAAAAA, right = 0x55555555;
        __asm__ volatile("lwl %0, 0(%2)\n\tlwr %1, 0(%2)"
                         : "+r"(left), "+r"(right)
                         : "r"(memory + 4 + offset));
        report32("lwl", left);
        report32("lwr", right);
    }
    for (int offset = 0; offset < 4; ++offset) {
        /* The stores overlap from one offset to the next, so their order decides the final bytes.
           The memory clobber is needed because the compiler sees only an address in a register,
           not the bytes written. */
        __asm__ volatile("swl %0, 0(%1)\n\tswr %0, 4(%1)"
                         :
                         : "r"(0xC0FFEE00u + offset), "r"(memory + offset)
                         : "memory");
    }
    const unsigned* words = (const unsigned*)memory;
    report32("sw_lr0", words[0]);
    report32("sw_lr1", words[1]);
    report32("sw_lr2", words[2]);
}

static volatile float fvalues[] = {2.5f, -2.5f, 3.5f, 1.4f, -1.6f, 3e9f, -3e9f, 0.0f};

static void conversions(void) {
    unsigned nan_bits = 0x7F800001u;
    float nan;
    /* Copying the bits gives the float this exact NaN pattern without any numeric conversion. */
    __builtin_memcpy(&nan, &nan_bits, 4);
    for (int i = 0; i < 8; ++i) {
        /* The last slot of the table is a placeholder; index 7 converts the NaN instead. */
        const float f = i == 7 ? nan : fvalues[i];
        unsigned r;
        __asm__ volatile("trunc.w.s $f0, %1\n\tmfc1 %0, $f0" : "=r"(r) : "f"(f) : "$f0");
        report32("trunc_w_s", r);
        __asm__ volatile("floor.w.s $f0, %1\n\tmfc1 %0, $f0" : "=r"(r) : "f"(f) : "$f0");
        report32("floor_w_s", r);
        __asm__ volatile("ceil.w.s $f0, %1\n\tmfc1 %0, $f0" : "=r"(r) : "f"(f) : "$f0");
        report32("ceil_w_s", r);
        __asm__ volatile("round.w.s $f0, %1\n\tmfc1 %0, $f0" : "=r"(r) : "f"(f) : "$f0");
        /* The first three inputs lie halfway between integers and round to the even neighbour: 2.5
           to 2, -2.5 to -2 and 3.5 to 4. */
        report32(i < 3 ? "round_w_s_tie" : "round_w_s", r);
        for (unsigned mode = 0; mode < 4; ++mode) {
            /* The low two bits of the control register select nearest, zero, up or down, which
               cvt.w.s obeys; 2.5 becomes 2, 2, 3 and 2. */
            __asm__ volatile("ctc1 %0, $31" : : "r"(mode));
            __asm__ volatile("cvt.w.s $f0, %1\n\tmfc1 %0, $f0" : "=r"(r) : "f"(f) : "$f0");
            report32("cvt_w_s", r);
        }
        /* Back to rounding to nearest, so the last mode does not leak into later code. */
        __asm__ volatile("ctc1 $0, $31");
    }
}

int main(void) {
    divisions();
    shifts();
    unaligned();
    conversions();
    return 0;
}
