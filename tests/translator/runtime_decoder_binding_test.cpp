// The runtime's decoder setting switches this decoder's pseudo forms: beqz, bnez, move, not and bal off,
// b, negu and nop left on.
#include "runtime/mips_decoder_config.h"
#include "translator/decoder_options.h"
#include "translator/instruction.h"

#include <gtest/gtest.h>

TEST(RuntimeDecoderBinding, RuntimeSettingDecodesRealInstructions) {
    N64Vexil::set_pseudo_forms(N64Vexil::all_pseudo_forms);
    vexil::configure_mips_decoder();
    EXPECT_EQ(N64Vexil::pseudo_forms(), N64Vexil::translation_pseudo_forms);
    // beq $a0, $zero, +1 stays beq; or $v0, $a0, $zero stays or.
    EXPECT_EQ(N64Vexil::Instruction(0x10800001, 0x80000000).id(), N64Vexil::InstrId::beq);
    EXPECT_EQ(N64Vexil::Instruction(0x00801025, 0x80000000).id(), N64Vexil::InstrId::or_);
    EXPECT_EQ(N64Vexil::Instruction(0, 0x80000000).id(), N64Vexil::InstrId::nop);
}
