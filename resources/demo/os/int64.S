# The compiler's 64-bit helper names, routed to the console library's own 64-bit
# routines (which the host serves from its function table). Same arguments and
# results: the operands in (a0:a1) and (a2:a3), high word first; the result in
# (v0:v1).

    .set noreorder
    .set noat

    .macro ALIAS name, target
    .section .text.\name, "ax", @progbits
    .globl \name
    .type \name, @function
    .ent \name
\name:
    j \target
    nop
    .end \name
    .size \name, . - \name
    .endm

ALIAS __divdi3, __ll_div
ALIAS __muldi3, __ll_mul
ALIAS __udivdi3, __ull_div
ALIAS __umoddi3, __ull_rem
