/* The guest register file that every translated function, host table entry and host hook receives.
 * The game library's generated C code uses this exact layout, so field offsets are an interface:
 * never reorder, resize or insert fields. */
#ifndef VEXIL_CONTEXT_H
#define VEXIL_CONTEXT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VEXIL_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define VEXIL_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* One 64-bit float register slot. `fl` and `u32l` alias its first four bytes, which on this
 * little-endian host are the low half of the slot. */
typedef union vexil_fpr {
    double d;
    float fl;
    uint32_t u32l;
    uint64_t u64;
} vexil_fpr;

typedef struct vexil_context {
    /* General registers; 32-bit values are held sign-extended. r2/r3 are v0/v1, r4-r7 are a0-a3,
     * r29 is the stack pointer. */
    uint64_t r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
    vexil_fpr f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
    vexil_fpr f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
    /* Translated code keeps hi and lo in locals of each function; the host never touches these. */
    uint64_t hi;
    uint64_t lo;
    /* Base of the odd float registers: odd register n is f_odd[(n - 1) * 2]. Points at the high
     * half of f0 while the status word's FR bit is clear and at f1 while it is set. */
    uint32_t* f_odd;
    uint32_t status;
    /* 1 while the status word's FR bit (bit 26) is set, else 0. */
    uint8_t fr_mode;
} vexil_context;

VEXIL_STATIC_ASSERT(sizeof(vexil_fpr) == 8, "a float register slot is 8 bytes");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, r0) == 0x000, "r0 offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, r31) == 0x0F8, "r31 offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, f0) == 0x100, "f0 offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, f31) == 0x1F8, "f31 offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, hi) == 0x200, "hi offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, lo) == 0x208, "lo offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, f_odd) == 0x210, "f_odd offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, status) == 0x218, "status offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_context, fr_mode) == 0x21C, "fr_mode offset");
VEXIL_STATIC_ASSERT(sizeof(vexil_context) == 544, "vexil_context is 544 bytes");

#endif /* VEXIL_CONTEXT_H */
