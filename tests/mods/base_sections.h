// A small base game for the loader's tests: two sections of host functions registered as the game
// library's section table, and one patch section whose function is also a base function (a function
// the base game's own patches replaced).
#pragma once

#include "runtime/overlays.h"
#include "runtime/patch_sections.h"
#include "vexil/section_table.h"

#include <cstdint>

namespace mod_test {

// Leaves N, 3N and 5N in r2-r4: a body long enough to take a jump over its start, on its own 16 bytes.
template <int N>
__attribute__((aligned(16), noinline)) void base_function(std::uint8_t*, vexil_context* ctx) {
    ctx->r2 = N;
    ctx->r3 = 3 * N;
    ctx->r4 = 5 * N;
}

inline constexpr std::uint32_t base_rom_a = 0x1000;
inline constexpr std::uint32_t base_ram_a = 0x8000'1000u;
inline constexpr std::uint32_t base_rom_b = 0x2000;
inline constexpr std::uint32_t base_ram_b = 0x8004'0000u;

inline const vexil_function_record section_a_functions[] = {
    {&base_function<1>, 0x0, 0x40}, {&base_function<2>, 0x40, 0x20}, {&base_function<3>, 0x60, 0x8}};
inline const vexil_function_record section_b_functions[] = {{&base_function<4>, 0x0, 0x10},
                                                            {&base_function<5>, 0x1F0, 0x10}};
inline constexpr std::uint32_t base_rom_c = 0x3000;
inline constexpr std::uint32_t base_ram_c = 0x8008'0000u;
// An entry off the 16-byte grid: a jump over it might reach into the next function.
inline const vexil_function_record section_c_functions[] = {
    {reinterpret_cast<vexil_host_function_t>(reinterpret_cast<std::uintptr_t>(&base_function<6>) + 1), 0x0, 0x10}};
inline const vexil_function_record patch_functions[] = {{&base_function<2>, 0x0, 0x20}};

// Registers the sections (A at position 0, B at 1, C at 2) and the patch section.
inline void register_base_sections() {
    static vexil_section_record records[] = {
        {base_rom_a, base_ram_a, 0x100, 0, section_a_functions, 3, nullptr, 0, 0},
        {base_rom_b, base_ram_b, 0x200, 0, section_b_functions, 2, nullptr, 0, 1},
        {base_rom_c, base_ram_c, 0x10, 0, section_c_functions, 1, nullptr, 0, 2},
    };
    static const vexil_section_record patch_sections[] = {
        {0x9000, 0x8F00'0000u, 0x20, 0, patch_functions, 1, nullptr, 0, 0}};
    vexil::overlays::register_patch_data(nullptr, 0, patch_sections, 1);
    vexil::overlays::register_sections({records, 3, 3}, {});
    vexil::overlays::init_sections();
}

// Back to a game library without sections.
inline void clear_base_sections() {
    vexil::overlays::register_patch_data(nullptr, 0, nullptr, 0);
    vexil::overlays::register_sections({}, {});
    vexil::overlays::init_sections();
}

} // namespace mod_test
