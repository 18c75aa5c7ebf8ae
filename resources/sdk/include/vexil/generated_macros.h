/* The definitions that give the translator's C output its meaning: guest memory access with the
 * byte-order rules, 64-bit loads and stores as two words, unaligned loads and stores, multiply and
 * divide helpers, float conversions, the status registers, relocations and function lookup.
 *
 * Guest memory: `rdram` stands for guest address 0x80000000; a guest address A lies at
 * rdram + (A XOR 0x80000000) taken as 32 bits, which is rdram + 0x80000000 + A for the sign-extended A.
 * Memory holds the console's big-endian words in host order, so a byte lives at its address XOR 3 and a
 * halfword at its address XOR 2.
 *
 * Defined results where C would have none (the same as the runtime's 64-bit helpers):
 * - division by zero: quotient -1 for a dividend >= 0 and +1 for a negative one (signed), all ones
 *   (unsigned); remainder the dividend. The most negative value divided by -1 gives itself, remainder 0.
 * - float to integer (truncate, convert, round, ceil, floor): NaN, infinities and values outside the
 *   target's range give the largest positive integer of the target width (0x7FFFFFFF or
 *   0x7FFFFFFFFFFFFFFF).
 * - round.w/round.l round half-way cases away from zero.
 *
 * The library that compiles this code provides `vexil_host` (bound before any translated code runs)
 * and, only when the code uses them, `vexil_section_addresses`, `vexil_reference_section_addresses`,
 * `base_event_index`, `vexil_syscall_handler` and `vexil_trigger_event`. */
#ifndef VEXIL_GENERATED_MACROS_H
#define VEXIL_GENERATED_MACROS_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "vexil/context.h"
#include "vexil/float_to_int.h"
#include "vexil/host_table.h"
#include "vexil/rounding_mode.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t gpr;

/* Mods hook and replace a translated function by writing a jump over its entry: a copy of its body
 * inlined into a caller would run without them. */
#define VEXIL_FUNC __attribute__((noinline))

extern const vexil_host_table* vexil_host;
extern uint32_t* vexil_section_addresses;
extern uint32_t* vexil_reference_section_addresses;
extern uint32_t base_event_index;
void vexil_syscall_handler(uint8_t* rdram, vexil_context* ctx, uint32_t instruction_address);
void vexil_trigger_event(uint8_t* rdram, vexil_context* ctx, uint32_t event_index);

/* Casts. */
#define S32(x) ((int32_t)(x))
#define U32(x) ((uint32_t)(x))
#define S64(x) ((int64_t)(x))
#define U64(x) ((uint64_t)(x))
#define SIGNED(x) ((int64_t)(x))

#define ADD32(a, b) ((int32_t)((uint32_t)(a) + (uint32_t)(b)))
#define SUB32(a, b) ((int32_t)((uint32_t)(a) - (uint32_t)(b)))

/* Memory. The first two arguments are added: base and offset in either order.
 * An access adds the base register, taken as 32 bits and sign-extended, and the 16-bit offset to
 * rdram + 0x80000000 in 64 bits, so the host compiler folds the offset into the access and keeps the
 * extended base for every access through it. Only a base and offset that cross 0x80000000 (no valid
 * access does) leave the 4 GiB: they land in the guards on either side of guest memory and fault. */
#define VEXIL_MEM_OFFSET(address) ((uint32_t)(address) ^ 0x80000000u)
#define VEXIL_MEM(type, a, b, flip)                                                                          \
    (*(type*)((rdram + 0x80000000u) + (((int64_t)(int32_t)(a) + (int64_t)(int32_t)(b)) ^ (flip))))
#define MEM_W(a, b) VEXIL_MEM(int32_t, a, b, 0u)
#define MEM_WU(a, b) VEXIL_MEM(uint32_t, a, b, 0u)
#define MEM_H(a, b) VEXIL_MEM(int16_t, a, b, 2u)
#define MEM_HU(a, b) VEXIL_MEM(uint16_t, a, b, 2u)
#define MEM_B(a, b) VEXIL_MEM(int8_t, a, b, 3u)
#define MEM_BU(a, b) VEXIL_MEM(uint8_t, a, b, 3u)

static inline uint32_t vexil_load_word(const uint8_t* rdram, uint64_t address) {
    return *(const uint32_t*)(rdram + VEXIL_MEM_OFFSET(address));
}
static inline void vexil_store_word(uint8_t* rdram, uint64_t address, uint32_t value) {
    *(uint32_t*)(rdram + VEXIL_MEM_OFFSET(address)) = value;
}
/* A doubleword is two words, the high one first. */
static inline uint64_t vexil_load_double(const uint8_t* rdram, uint64_t address) {
    return ((uint64_t)vexil_load_word(rdram, address) << 32) | vexil_load_word(rdram, address + 4);
}
static inline void vexil_store_double(uint8_t* rdram, uint64_t address, uint64_t value) {
    vexil_store_word(rdram, address, (uint32_t)(value >> 32));
    vexil_store_word(rdram, address + 4, (uint32_t)value);
}
#define VEXIL_ADDRESS(base, offset) ((uint64_t)(base) + (uint64_t)(int64_t)(offset))
#define LD(base, offset) vexil_load_double(rdram, VEXIL_ADDRESS(base, offset))
#define SD(value, offset, base) vexil_store_double(rdram, VEXIL_ADDRESS(base, offset), (uint64_t)(value))

/* Unaligned loads merge the loaded bytes into the register's current value. */
static inline gpr do_lwl(uint8_t* rdram, gpr initial, gpr base, int64_t offset) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (unsigned)(address & 3);
    const uint32_t word = vexil_load_word(rdram, address & ~(uint64_t)3);
    const uint64_t mask = (uint64_t)(int64_t)(int32_t)(0xFFFFFFFFu << shift);
    const uint64_t value = (uint64_t)(int64_t)(int32_t)(word << shift);
    return (initial & ~mask) | (value & mask);
}
static inline gpr do_lwr(uint8_t* rdram, gpr initial, gpr base, int64_t offset) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (3u - (unsigned)(address & 3));
    const uint32_t word = vexil_load_word(rdram, address & ~(uint64_t)3);
    const uint64_t mask = (uint64_t)(int64_t)(int32_t)(0xFFFFFFFFu >> shift);
    const uint64_t value = (uint64_t)(int64_t)(int32_t)word >> shift;
    return (initial & ~mask) | (value & mask);
}
static inline gpr do_ldl(uint8_t* rdram, gpr initial, gpr base, int64_t offset) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (unsigned)(address & 7);
    const uint64_t data = vexil_load_double(rdram, address & ~(uint64_t)7);
    const uint64_t mask = ~(uint64_t)0 << shift;
    return (initial & ~mask) | ((data << shift) & mask);
}
static inline gpr do_ldr(uint8_t* rdram, gpr initial, gpr base, int64_t offset) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (7u - (unsigned)(address & 7));
    const uint64_t data = vexil_load_double(rdram, address & ~(uint64_t)7);
    const uint64_t mask = ~(uint64_t)0 >> shift;
    return (initial & ~mask) | ((data >> shift) & mask);
}
static inline void do_swl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (unsigned)(address & 3);
    const uint64_t aligned = address & ~(uint64_t)3;
    const uint32_t mask = 0xFFFFFFFFu >> shift;
    const uint32_t old = vexil_load_word(rdram, aligned);
    vexil_store_word(rdram, aligned, (old & ~mask) | (((uint32_t)value >> shift) & mask));
}
static inline void do_swr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (3u - (unsigned)(address & 3));
    const uint64_t aligned = address & ~(uint64_t)3;
    const uint32_t mask = 0xFFFFFFFFu << shift;
    const uint32_t old = vexil_load_word(rdram, aligned);
    vexil_store_word(rdram, aligned, (old & ~mask) | (((uint32_t)value << shift) & mask));
}
static inline void do_sdl(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (unsigned)(address & 7);
    const uint64_t aligned = address & ~(uint64_t)7;
    const uint64_t mask = ~(uint64_t)0 >> shift;
    const uint64_t old = vexil_load_double(rdram, aligned);
    vexil_store_double(rdram, aligned, (old & ~mask) | ((value >> shift) & mask));
}
static inline void do_sdr(uint8_t* rdram, int64_t offset, gpr base, gpr value) {
    const uint64_t address = VEXIL_ADDRESS(base, offset);
    const unsigned shift = 8u * (7u - (unsigned)(address & 7));
    const uint64_t aligned = address & ~(uint64_t)7;
    const uint64_t mask = ~(uint64_t)0 << shift;
    const uint64_t old = vexil_load_double(rdram, aligned);
    vexil_store_double(rdram, aligned, (old & ~mask) | ((value << shift) & mask));
}

/* Multiply and divide into hi and lo; 32-bit results are sign-extended. */
static inline gpr vexil_extend32(uint32_t value) {
    return (gpr)(int64_t)(int32_t)value;
}
static inline void DIV(int32_t a, int32_t b, uint64_t* lo, uint64_t* hi) {
    if (b == 0) {
        *lo = a < 0 ? 1 : ~(uint64_t)0;
        *hi = (gpr)(int64_t)a;
        return;
    }
    *lo = vexil_extend32((uint32_t)((int64_t)a / b));
    *hi = vexil_extend32((uint32_t)((int64_t)a % b));
}
static inline void DIVU(uint32_t a, uint32_t b, uint64_t* lo, uint64_t* hi) {
    *lo = b == 0 ? ~(uint64_t)0 : vexil_extend32(a / b);
    *hi = vexil_extend32(b == 0 ? a : a % b);
}
static inline void DDIV(int64_t a, int64_t b, uint64_t* lo, uint64_t* hi) {
    if (b == 0) {
        *lo = a < 0 ? 1 : ~(uint64_t)0;
        *hi = (uint64_t)a;
    } else if (b == -1) {
        *lo = 0 - (uint64_t)a;
        *hi = 0;
    } else {
        *lo = (uint64_t)(a / b);
        *hi = (uint64_t)(a % b);
    }
}
static inline void DDIVU(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
    *lo = b == 0 ? ~(uint64_t)0 : a / b;
    *hi = b == 0 ? a : a % b;
}
__extension__ typedef __int128 vexil_int128;
__extension__ typedef unsigned __int128 vexil_uint128;
static inline void DMULT(int64_t a, int64_t b, uint64_t* lo, uint64_t* hi) {
    const vexil_int128 product = (vexil_int128)a * b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)((vexil_uint128)product >> 64);
}
static inline void DMULTU(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
    const vexil_uint128 product = (vexil_uint128)a * b;
    *lo = (uint64_t)product;
    *hi = (uint64_t)(product >> 64);
}

/* Float arithmetic. */
#define MUL_S(a, b) ((a) * (b))
#define MUL_D(a, b) ((a) * (b))
#define DIV_S(a, b) ((a) / (b))
#define DIV_D(a, b) ((a) / (b))
#define NAN_CHECK(value) ((void)0)
#define CHECK_FR(ctx, fpr) ((void)0)

#define TRUNC_W_S(x) vexil_to_s32((double)(x))
#define TRUNC_W_D(x) vexil_to_s32((double)(x))
#define TRUNC_L_S(x) vexil_to_s64((double)(x))
#define TRUNC_L_D(x) vexil_to_s64((double)(x))
/* Current rounding mode. */
#define CVT_W_S(x) vexil_to_s32(nearbyint((double)(x)))
#define CVT_W_D(x) vexil_to_s32(nearbyint((double)(x)))
#define CVT_L_S(x) vexil_to_s64(nearbyint((double)(x)))
#define CVT_L_D(x) vexil_to_s64(nearbyint((double)(x)))
#define ROUND_W_S(x) vexil_to_s32(round((double)(x)))
#define ROUND_W_D(x) vexil_to_s32(round((double)(x)))
#define ROUND_L_S(x) vexil_to_s64(round((double)(x)))
#define ROUND_L_D(x) vexil_to_s64(round((double)(x)))
#define CEIL_W_S(x) vexil_to_s32(ceil((double)(x)))
#define CEIL_W_D(x) vexil_to_s32(ceil((double)(x)))
#define CEIL_L_S(x) vexil_to_s64(ceil((double)(x)))
#define CEIL_L_D(x) vexil_to_s64(ceil((double)(x)))
#define FLOOR_W_S(x) vexil_to_s32(floor((double)(x)))
#define FLOOR_W_D(x) vexil_to_s32(floor((double)(x)))
#define FLOOR_L_S(x) vexil_to_s64(floor((double)(x)))
#define FLOOR_L_D(x) vexil_to_s64(floor((double)(x)))

#define CVT_S_W(x) ((float)(int32_t)(x))
#define CVT_D_W(x) ((double)(int32_t)(x))
#define CVT_S_L(x) ((float)(int64_t)(x))
#define CVT_D_L(x) ((double)(int64_t)(x))
#define CVT_D_S(x) ((double)(x))
#define CVT_S_D(x) ((float)(x))

/* The float control register: only its rounding mode reaches the host (see vexil/rounding_mode.h). */
static inline gpr get_cop1_cs(void) {
    return vexil_get_rounding_mode();
}
static inline void set_cop1_cs(gpr value) {
    vexil_set_rounding_mode((uint32_t)value);
}

/* The status register: only the float-register mode bit (26) may change. */
static inline gpr cop0_status_read(vexil_context* ctx) {
    return (gpr)(int64_t)(int32_t)ctx->status;
}
static inline void cop0_status_write(vexil_context* ctx, gpr value) {
    const uint32_t fr_bit = 1u << 26;
    const uint32_t changed = ((uint32_t)value ^ ctx->status);
    if (changed & ~fr_bit) {
        printf("Unhandled status register bits changed: 0x%08X\n", changed & ~fr_bit);
        fflush(stdout);
        exit(1);
    }
    if (changed & fr_bit) {
        ctx->fr_mode = ((uint32_t)value & fr_bit) != 0;
        ctx->f_odd = ctx->fr_mode ? &ctx->f1.u32l : (uint32_t*)&ctx->f0 + 1;
    }
    ctx->status = (uint32_t)value;
}

/* Relocated immediates against a section's current address. */
#define VEXIL_HI16(value) ((uint16_t)(((uint32_t)(value) + 0x8000u) >> 16))
#define VEXIL_LO16(value) ((uint16_t)(uint32_t)(value))
#define RELOC_HI16(section, offset) VEXIL_HI16(vexil_section_addresses[section] + (offset))
#define RELOC_LO16(section, offset) VEXIL_LO16(vexil_section_addresses[section] + (offset))
#define REF_RELOC_HI16(section, offset) VEXIL_HI16(vexil_reference_section_addresses[section] + (offset))
#define REF_RELOC_LO16(section, offset) VEXIL_LO16(vexil_reference_section_addresses[section] + (offset))

/* Calls that go through the host. */
#define LOOKUP_FUNC(address) (vexil_host->get_function((int32_t)(address)))
#define pause_self(rdram) (vexil_host->pause_self(rdram))
#define switch_error(name, address, table) (vexil_host->switch_error((name), (address), (table)))
#define do_break(address) (vexil_host->do_break(address))

#define TRACE_ENTRY()
#define TRACE_RETURN()

#ifdef __cplusplus
}
#endif

#endif /* VEXIL_GENERATED_MACROS_H */
