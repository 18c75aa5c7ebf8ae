/*
 * Checks the decoder on hand-picked instruction words: the id each word gets, its class flags and
 * branch target, its fields, and its assembly text. Which id a word gets can depend on the pseudo
 * forms, a process-wide setting that the fixture saves before and restores after each test. Tests
 * whose results depend on it set it before they build an Instruction.
 */
#include "translator/decoder_options.h"
#include "translator/instruction.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace decoder_test {

using N64Vexil::InstrId;
using N64Vexil::Instruction;

// Restores the process-wide pseudo forms after each test.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override { saved_ = N64Vexil::pseudo_forms(); }
    // GoogleTest runs this after a failed assertion as well, so a test that stops early still puts
    // the setting back.
    void TearDown() override { N64Vexil::set_pseudo_forms(saved_); }

private:
    uint32_t saved_ = 0;
};

// Each word is decoded under both settings. Seven of them lose their pseudo form for translation,
// three of those being spellings of move; b, negu and nop keep theirs.
TEST_F(Decoder, TranslationFormsSwitchOffFivePseudoInstructions) {
    struct Case {
        uint32_t word;
        InstrId all_forms;
        InstrId translation;
    };
    // The last two words are near misses that are no pseudo form under either setting: a sll by 1
    // differs from nop only in its shift amount, and a sub from zero stays sub although the
    // matching subu is negu.
    const Case cases[] = {
        {0x10800003, InstrId::beqz, InstrId::beq},   {0x14800003, InstrId::bnez, InstrId::bne},
        {0x00A02025, InstrId::move, InstrId::or_},   {0x00A02021, InstrId::move, InstrId::addu},
        {0x00A0202D, InstrId::move, InstrId::daddu}, {0x00A02027, InstrId::not_, InstrId::nor},
        {0x04110003, InstrId::bal, InstrId::bgezal}, {0x10000003, InstrId::b, InstrId::b},
        {0x00051023, InstrId::negu, InstrId::negu},  {0x00000000, InstrId::nop, InstrId::nop},
        {0x00000040, InstrId::sll, InstrId::sll},    {0x00051022, InstrId::sub, InstrId::sub},
    };
    for (const Case& c : cases) {
        N64Vexil::set_pseudo_forms(N64Vexil::all_pseudo_forms);
        EXPECT_EQ(Instruction(c.word, 0x80000000).id(), c.all_forms) << std::hex << c.word;
        N64Vexil::configure_decoder_for_translation();
        EXPECT_EQ(Instruction(c.word, 0x80000000).id(), c.translation) << std::hex << c.word;
    }
    // With every form off, even the three that translation keeps fall back to their base
    // instructions.
    N64Vexil::set_pseudo_forms(0);
    EXPECT_EQ(Instruction(0x10000003, 0).id(), InstrId::beq);
    EXPECT_EQ(Instruction(0x00000000, 0).id(), InstrId::sll);
    EXPECT_EQ(Instruction(0x00051023, 0).id(), InstrId::subu);
}

TEST_F(Decoder, BranchClassTargetsAndWrittenRegisters) {
    N64Vexil::configure_decoder_for_translation();
    struct Case {
        uint32_t word;
        uint32_t vram;
        InstrId id;
        // The flags describe the encoding's fields: jal and bgezal link, yet report no written rd
        // or rt, because register 31 is implied. jalr names its link register in rd and reports
        // it. sw only reads rt, and div writes neither.
        bool branch, likely, jump, link, writes_rd, writes_rt;
        // Stays 0 for jr and jalr, whose target is known only at run time, and for words that do
        // not branch.
        uint32_t target;
    };
    // Branch offsets count words from the delay slot: 0xFFFD is -3, so from 0x80001004 the target
    // is 12 bytes back, 0x80000FF8, and an offset of 3 gives 0x80001010. For the j below, the
    // field 0x400 times 4 is 0x1000, placed in the region of the delay slot at 0x90000000.
    const Case cases[] = {
        // beq a0, a1, back 3 words
        {0x1085FFFD, 0x80001000, InstrId::beq, true, false, false, false, false, false, 0x80000FF8},
        {0x5085FFFD, 0x80001000, InstrId::beql, true, true, false, false, false, false, 0x80000FF8},
        {0x04910003, 0x80001000, InstrId::bgezal, true, false, false, true, false, false, 0x80001010},
        {0x45030003, 0x80001000, InstrId::bc1tl, true, true, false, false, false, false, 0x80001010},
        // j and jal take the 256 MiB region of their delay slot: a jump in the last word of a region
        // lands in the next one.
        {0x08000400, 0x8FFFFFFC, InstrId::j, false, false, true, false, false, false, 0x90001000},
        {0x0C000400, 0x80001000, InstrId::jal, false, false, true, true, false, false, 0x80001000},
        {0x03E00008, 0x80001000, InstrId::jr, false, false, true, false, false, false, 0},
        {0x0080F809, 0x80001000, InstrId::jalr, false, false, true, true, true, false, 0},
        {0x00851021, 0x80001000, InstrId::addu, false, false, false, false, true, false, 0},
        {0x8FA40010, 0x80001000, InstrId::lw, false, false, false, false, false, true, 0},
        {0x3C048000, 0x80001000, InstrId::lui, false, false, false, false, false, true, 0},
        {0xAFA40010, 0x80001000, InstrId::sw, false, false, false, false, false, false, 0},
        {0x44042000, 0x80001000, InstrId::mfc1, false, false, false, false, false, true, 0},
        {0x00A4001A, 0x80001000, InstrId::div, false, false, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        Instruction i(c.word, c.vram);
        // Names the instruction in every failure below, as the loop would otherwise not tell which
        // row failed.
        SCOPED_TRACE(i.disassemble());
        EXPECT_EQ(i.id(), c.id);
        EXPECT_EQ(i.is_branch(), c.branch);
        EXPECT_EQ(i.is_branch_likely(), c.likely);
        EXPECT_EQ(i.is_jump(), c.jump);
        EXPECT_EQ(i.does_link(), c.link);
        EXPECT_EQ(i.writes_rd(), c.writes_rd);
        EXPECT_EQ(i.writes_rt(), c.writes_rt);
        EXPECT_EQ(i.branch_target(), c.target);
    }
}

TEST_F(Decoder, FieldsOfFloatAndCoprocessorInstructions) {
    Instruction add_s(0x46062100, 0); // add.s $f4, $f4, $f6
    EXPECT_EQ(add_s.id(), InstrId::add_s);
    EXPECT_EQ(add_s.fd(), 4);
    EXPECT_EQ(add_s.fs(), 4);
    EXPECT_EQ(add_s.ft(), 6);
    // The coprocessor register is in bits 11 to 15: 0xF800 gives 31 here, and 0x4800 in the mfc0
    // below gives 9.
    Instruction cfc1(0x4444F800, 0);
    EXPECT_EQ(cfc1.id(), InstrId::cfc1);
    EXPECT_EQ(cfc1.rt(), 4);
    EXPECT_EQ(cfc1.cop_register(), 31);
    Instruction mfc0(0x40044800, 0); // mfc0 a0, $9 (count)
    EXPECT_EQ(mfc0.id(), InstrId::mfc0);
    EXPECT_EQ(mfc0.cop_register(), 9);
    // The same 16 bits read both ways: 0xFFE8 is 65512 unsigned, and 65512 - 65536 = -24 signed.
    Instruction addiu(0x27BDFFE8, 0);
    EXPECT_EQ(addiu.imm16(), 0xFFE8);
    EXPECT_EQ(addiu.simm16(), -24);
}

TEST_F(Decoder, InvalidEncodings) {
    // An otherwise known opcode is still refused when a field that must be zero is set. The float
    // word already holds format 0x10, and combining it with 0x12 leaves 0x12, so the word tested
    // is 0x46400038.
    for (uint32_t word : {0x70000000u, 0x00000001u, 0x00200000u /* sll with rs set */, 0x44000001u,
                          0x46000038u | (0x12u << 21) /* unused float format */, 0xEC000000u}) {
        Instruction i(word, 0);
        EXPECT_EQ(i.id(), InstrId::invalid) << std::hex << word;
        EXPECT_FALSE(i.is_branch());
        // The expected text takes 21 characters and the terminator, so 32 bytes are enough.
        char text[32];
        std::snprintf(text, sizeof text, ".word      0x%08X", word);
        EXPECT_EQ(i.disassemble(), text);
    }
}

// Mnemonics are padded to 11 columns, except for nop, which has no operands to align. The addiu
// immediate is printed signed, the lui one unsigned.
TEST_F(Decoder, AssemblyText) {
    N64Vexil::configure_decoder_for_translation();
    EXPECT_EQ(Instruction(0x27BDFFE8, 0).disassemble(), "addiu      $sp, $sp, -0x18");
    EXPECT_EQ(Instruction(0x8FA40010, 0).disassemble(), "lw         $a0, 0x10($sp)");
    EXPECT_EQ(Instruction(0x3C048000, 0).disassemble(), "lui        $a0, 0x8000");
    EXPECT_EQ(Instruction(0x46062100, 0).disassemble(), "add.s      $f4, $f4, $f6");
    EXPECT_EQ(Instruction(0x03E00008, 0).disassemble(), "jr         $ra");
    EXPECT_EQ(Instruction(0x00000000, 0).disassemble(), "nop");
    EXPECT_EQ(Instruction(0x1085FFFD, 0x80001000).disassemble(), "beq        $a0, $a1, 0x80000FF8");
    // A label passed in takes the place of the numeric target and leaves the rest of the text as
    // it was.
    EXPECT_EQ(Instruction(0x1085FFFD, 0x80001000).disassemble("L_80000FF8"),
              "beq        $a0, $a1, L_80000FF8");
    EXPECT_EQ(Instruction(0x0C000400, 0x80001000).disassemble(), "jal        0x80001000");
}

} // namespace decoder_test
