/*
 * Pins the shape of the Generator interface: where each listed operation sits in the virtual
 * table, how an object may be destroyed, and how the labels in generated text are spelled. Slot
 * numbers are read out of member pointers by slot_of and compared with the position in a list, so
 * the declaration order of the virtual functions is part of what is tested.
 */
#include "translator/generator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace generator_test {

using namespace N64Vexil;

// The slot a virtual member function occupies, read from its member-pointer form (Itanium C++ ABI:
// 1 + the byte offset of the slot in the virtual table).
template <class F> std::size_t slot_of(F member) {
    // A member pointer is a pair of words in this ABI, the slot word first and the adjustment of
    // this second; the copy below takes the first.
    static_assert(sizeof(member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    // With 8-byte pointers the third slot is stored as 17, and (17 - 1) / 8 gives index 2.
    return static_cast<std::size_t>(raw - 1) / sizeof(void*);
}

TEST(Generator, ThirtyTwoOperationsInSlotOrder) {
    const std::size_t slots[] = {
        slot_of(&Generator::gen_binary_op),
        slot_of(&Generator::gen_unary_op),
        slot_of(&Generator::gen_store),
        slot_of(&Generator::gen_function_start),
        slot_of(&Generator::gen_function_end),
        slot_of(&Generator::gen_call_lookup_constant),
        slot_of(&Generator::gen_call_lookup_register),
        slot_of(&Generator::gen_call_reference),
        slot_of(&Generator::gen_call_module_function),
        slot_of(&Generator::gen_call_by_name),
        slot_of(&Generator::gen_goto),
        slot_of(&Generator::gen_label),
        slot_of(&Generator::gen_jump_table_addend),
        slot_of(&Generator::gen_branch_open),
        slot_of(&Generator::gen_branch_close),
        slot_of(&Generator::gen_switch_open),
        slot_of(&Generator::gen_switch_case),
        slot_of(&Generator::gen_switch_default),
        slot_of(&Generator::gen_switch_close),
        slot_of(&Generator::gen_return),
        slot_of(&Generator::gen_fr_check),
        slot_of(&Generator::gen_nan_check),
        slot_of(&Generator::gen_cop0_status_read),
        slot_of(&Generator::gen_cop0_status_write),
        slot_of(&Generator::gen_fpu_status_read),
        slot_of(&Generator::gen_fpu_status_write),
        slot_of(&Generator::gen_mul_div),
        slot_of(&Generator::gen_syscall),
        slot_of(&Generator::gen_break),
        slot_of(&Generator::gen_pause_self),
        slot_of(&Generator::gen_trigger_event),
        slot_of(&Generator::gen_comment),
    };
    // The array spells out the expected order, so moving a declaration in the class needs the same
    // move here.
    for (std::size_t k = 0; k < std::size(slots); ++k) EXPECT_EQ(slots[k], k);
    EXPECT_FALSE(std::has_virtual_destructor_v<Generator>);
    EXPECT_FALSE(std::is_destructible_v<Generator>); // destroyed only through the concrete emitter
}

TEST(Generator, LabelNames) {
    // Addresses are padded to eight upper-case hex digits, while skip and after labels take a
    // plain decimal number.
    EXPECT_EQ(address_label(0x80001A2C), "L_80001A2C");
    EXPECT_EQ(address_label(0x400), "L_00000400");
    EXPECT_EQ(skip_label(0), "skip_0");
    EXPECT_EQ(after_label(12), "after_12");
}

} // namespace generator_test
