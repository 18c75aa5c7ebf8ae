// "vexilhook_get_return_*": a hook that runs at a function's return reads the function's result from
// the registers run_hook saved, since its own registers are the hook's. Outside any hook there is no
// result to read: the registers are left as they are.
#include "mods/mod_exports.h"
#include "mods/mod_hooks.h"
#include "runtime/host_args.h"
#include "runtime/mod_exports.h"

namespace vexil::mods {

namespace {

std::uint32_t low32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value);
}

// The null check sits only here; the callbacks below take a reference and may rely on a saved
// context.
template <typename Read> void with_result(Read read) {
    if (const vexil_context* saved = saved_hook_context()) read(*saved);
}

// Serves signed, unsigned and pointer results alike, because MIPS keeps 32-bit values
// sign-extended in its 64-bit registers: 0x80001000 becomes 0xFFFFFFFF80001000.
void get_return_32(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) { ctx->r2 = sign_extend(low32(saved.r2)); });
}

// Drops all but the low 16 bits, then widens with the sign: 0xFFFE is read as -2.
void get_return_s16(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) {
        ctx->r2 = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int16_t>(saved.r2)});
    });
}

// Zero-extends instead, so a saved 0x1FFFE gives 0xFFFE.
void get_return_u16(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) { ctx->r2 = static_cast<std::uint16_t>(saved.r2); });
}

// The low byte with its sign: 0x80 is read as -128.
void get_return_s8(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) {
        ctx->r2 = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(saved.r2)});
    });
}

// The low byte without a sign: 0x180 gives 0x80.
void get_return_u8(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) { ctx->r2 = static_cast<std::uint8_t>(saved.r2); });
}

// A 64-bit result lies in two registers as 32-bit halves, so both are copied, each sign-extended
// by itself.
void get_return_64(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) {
        ctx->r2 = sign_extend(low32(saved.r2));
        ctx->r3 = sign_extend(low32(saved.r3));
    });
}

// Copies the bits without converting them, so a NaN keeps its payload.
void get_return_float(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) { ctx->f0.u32l = saved.f0.u32l; });
}

// The two 32-bit halves of a double lie in f0 and f1; copying just one would mix the result with
// the hook's own register.
void get_return_double(std::uint8_t*, vexil_context* ctx) {
    with_result([&](const vexil_context& saved) {
        ctx->f0.u32l = saved.f0.u32l;
        ctx->f1.u32l = saved.f1.u32l;
    });
}

} // namespace

void register_hook_exports() {
    // The three 32-bit names share one function, as do the two 64-bit ones further down; the 8 and
    // 16-bit types need separate ones because their widening differs.
    overlays::add_export("vexilhook_get_return_s32", get_return_32);
    overlays::add_export("vexilhook_get_return_u32", get_return_32);
    overlays::add_export("vexilhook_get_return_ptr", get_return_32);
    overlays::add_export("vexilhook_get_return_s16", get_return_s16);
    overlays::add_export("vexilhook_get_return_u16", get_return_u16);
    overlays::add_export("vexilhook_get_return_s8", get_return_s8);
    overlays::add_export("vexilhook_get_return_u8", get_return_u8);
    overlays::add_export("vexilhook_get_return_s64", get_return_64);
    overlays::add_export("vexilhook_get_return_u64", get_return_64);
    overlays::add_export("vexilhook_get_return_float", get_return_float);
    overlays::add_export("vexilhook_get_return_double", get_return_double);
}

} // namespace vexil::mods
