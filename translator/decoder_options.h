// Process-wide choice of which pseudo-instruction forms the decoder produces. The translator's tables
// have no rows for beqz, bnez, move, not and bal, so whoever translates switches those off once at start
// (before any decoding); b, negu and nop stay on.
#pragma once

#include <cstdint>

namespace N64Vexil {

// One bit per pseudo form.
enum PseudoForm : uint32_t {
    pseudo_b = 1u << 0,    // beq $zero, $zero -> b
    pseudo_beqz = 1u << 1, // beq rs, $zero -> beqz
    pseudo_bnez = 1u << 2, // bne rs, $zero -> bnez
    pseudo_bal = 1u << 3,  // bgezal $zero -> bal
    pseudo_nop = 1u << 4,  // the all-zero word -> nop
    pseudo_move = 1u << 5, // or/addu/daddu rd, rs, $zero -> move
    pseudo_not = 1u << 6,  // nor rd, rs, $zero -> not
    pseudo_negu = 1u << 7, // subu rd, $zero, rt -> negu
};

constexpr uint32_t all_pseudo_forms = 0xFF;
// The set the translator expects: b, negu and nop only.
constexpr uint32_t translation_pseudo_forms = pseudo_b | pseudo_negu | pseudo_nop;

// The forms currently enabled (all of them until changed).
uint32_t pseudo_forms();
void set_pseudo_forms(uint32_t forms);

// Switches the decoder to the forms the translator's tables expect.
inline void configure_decoder_for_translation() {
    set_pseudo_forms(translation_pseudo_forms);
}

} // namespace N64Vexil
