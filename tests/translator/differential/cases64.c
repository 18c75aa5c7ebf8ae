/* Single 64-bit instructions on chosen operands (built for the n32 ABI), one result line each. */
#include "rt.h"

/* Feeds 64-bit MIPS instructions with boundary operands and prints full register contents in
   hexadecimal. main first divides and multiplies every ordered pair of these values, then tries
   shift counts, partial doubleword access and conversion from double. The access part loads and
   stores in one shared buffer, so its results depend on the order of the loop. */
static volatile long long values[] = {7, -7, 0, -1, (long long)0x8000000000000000ULL, 0x123456789LL};

#define R64(name, asm_text, a, b)                                                                            \
    do {                                                                                                     \
        unsigned long long out_;                                                                             \
        __asm__ volatile(asm_text : "=&r"(out_) : "r"(a), "r"(b));                                           \
        report64(name, out_);                                                                                \
    } while (0)

#define R64_1(name, asm_text, a)                                                                             \
    do {                                                                                                     \
        unsigned long long out_;                                                                             \
        __asm__ volatile(asm_text : "=&r"(out_) : "r"(a));                                                   \
        report64(name, out_);                                                                                \
    } while (0)

static unsigned char memory[24] __attribute__((aligned(8)));
static volatile double dvalues[] = {2.5, -1e19, 1e19, 123.75};

int main(void) {
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const long long a = values[i], b = values[j];
            unsigned long long lo, hi, ulo, uhi, mlo, mhi, mulo, muhi;
            /* The $0 destination again selects the bare instruction, so zero divisors and the most
               negative value by -1 reach the divide unchecked. */
            __asm__ volatile("ddiv $0, %2, %3\n\tmflo %0\n\tmfhi %1" : "=&r"(lo), "=&r"(hi) : "r"(a), "r"(b));
            __asm__ volatile("ddivu $0, %2, %3\n\tmflo %0\n\tmfhi %1"
                             : "=&r"(ulo), "=&r"(uhi)
                             : "r"(a), "r"(b));
            /* The product has 128 bits, low half in LO and high half in HI. For -1 by -1 the
               signed high half is 0, but the unsigned one is fffffffffffffffe. */
            __asm__ volatile("dmult %2, %3\n\tmflo %0\n\tmfhi %1" : "=&r"(mlo), "=&r"(mhi) : "r"(a), "r"(b));
            __asm__ volatile("dmultu %2, %3\n\tmflo %0\n\tmfhi %1"
                             : "=&r"(mulo), "=&r"(muhi)
                             : "r"(a), "r"(b));
            print(b == 0 ? "ddiv0 " : "ddiv ");
            print_hex(lo, 16);
            print(" ");
            print_hex(hi, 16);
            print(" ");
            print_hex(ulo, 16);
            print(" ");
            print_hex(uhi, 16);
            print("\nmul ");
            print_hex(mlo, 16);
            print(" ");
            print_hex(mhi, 16);
            print(" ");
            print_hex(mulo, 16);
            print(" ");
            print_hex(muhi, 16);
            print("\n");
        }
    }
    /* The 32 forms add 32 to the encoded count, so this shifts by 36 and gives fffffffff8000000. */
    R64_1("dsra32", "dsra32 %0, %1, 4", 0x8000000000000000ULL);
    /* Only the low six bits of a variable count matter: 67 acts as 3 here, and 100 acts as 36 on
       the next line. */
    R64("dsrav", "dsrav %0, %1, %2", 0x8000000000000000ULL, 67);
    R64("dsllv", "dsllv %0, %1, %2", 0x123456789ULL, 100);
    R64_1("dsrl32", "dsrl32 %0, %1, 0", 0xFFFFFFFF00000000ULL);
    for (int i = 0; i < 24; ++i) memory[i] = (unsigned char)(0x21 + i * 7);
    for (int offset = 0; offset < 8; ++offset) {
        /* The fill patterns mark the bytes that a partial load leaves alone, so both registers are
           inputs as well as outputs. */
        unsigned long long left = 0xAAAAAAAAAAAAAAAAULL, right = 0x5555555555555555ULL;
        /* From offset 2 on, ldr also picks up bytes stored by earlier passes. At offset 2 byte 8
           already holds 10, giving 5555555555106067 in big-endian order. */
        __asm__ volatile("ldl %0, 0(%2)\n\tldr %1, 0(%2)"
                         : "+r"(left), "+r"(right)
                         : "r"(memory + 8 + offset));
        report64("ldl", left);
        report64("ldr", right);
        /* Together the two instructions write eight bytes starting at any alignment. Each pass
           overwrites all but the first byte of the previous one. */
        __asm__ volatile("sdl %0, 0(%1)\n\tsdr %0, 7(%1)"
                         :
                         : "r"(0x0102030405060708ULL * (offset + 1)), "r"(memory + offset)
                         : "memory");
    }
    const unsigned long long* words = (const unsigned long long*)memory;
    /* The first doubleword ends as 0102030405060708 and the second as 101820283038408a, whose last
       byte keeps its initial value. The third is never written. */
    report64("sd_lr0", words[0]);
    report64("sd_lr1", words[1]);
    report64("sd_lr2", words[2]);
    for (int i = 0; i < 4; ++i) {
        unsigned long long r;
        const double d = dvalues[i];
        /* Both 1e19 values lie outside the signed 64-bit range. In the default mode 2.5 gives 2
           and 123.75 gives 124. */
        __asm__ volatile("cvt.l.d $f0, %1\n\tdmfc1 %0, $f0" : "=r"(r) : "f"(d) : "$f0");
        report64("cvt_l_d", r);
    }
    return 0;
}
