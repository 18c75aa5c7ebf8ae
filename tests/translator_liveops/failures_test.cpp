// What the live generator cannot emit refuses the module: it sets `errored`, prints nothing, and the
// module finishes without code.
#include "machine.h"
#include "translator/jump_table.h"

#include <gtest/gtest.h>

#include <functional>

namespace failures_test {

using namespace live_test;
using N64Vexil::BinaryOpSpec;
using N64Vexil::Context;
using N64Vexil::InstrOperands;
using N64Vexil::LiveGenerator;
using N64Vexil::LiveGeneratorParams;
using N64Vexil::StoreOpSpec;
using N64Vexil::UnaryOpSpec;
using B = N64Vexil::BinaryOperation;
using U = N64Vexil::UnaryOperation;
using K = N64Vexil::OperandKind;
using I = N64Vexil::InstrId;

constexpr U none = U::none;

// The transformations pair with the inputs by position, pre_a with a and pre_b with b, and both
// trailing flags stay off. Cases that pass no transformation leave the operands as the one unusual
// thing in the spec.
BinaryOpSpec binary(B op, K out, K a, K b, U pre_a = none, U pre_b = none) {
    return {op, out, {pre_a, pre_b}, {a, b}, false, false};
}

// Fills both source registers, a destination and an immediate, so the same operands serve
// additions, loads, stores, lui and branches. The type is the MIPS ELF relocation number: 4 is a
// jump target, 5 a high half, 6 a low half. Section 0 is the section that build leaves
// non-relocatable.
InstrOperands relocated(uint8_t type) {
    return {.rd = 2, .rs = 3, .rt = 4, .imm16 = 0x10, .reloc_type = type, .reloc_section = 0};
}

// Its single entry is 0x80000010, so emitting the label L_80000010 gives the whole table its
// targets, and leaving that label out leaves an entry with nowhere to go.
const N64Vexil::JumpTableInfo table{0x80001000, 8, 0, 0, 0, 0x80000ABC, 0, std::nullopt, {0x80000010}};

// One way to make the generator refuse. A case without `inputs` must fail with complete
// parameters; a case with `inputs` is built a second time with nothing taken away, to show that
// the missing parameter was the cause.
struct Failure {
    const char* name;
    // Runs inside a function that build has already started and will return from and end, so a
    // case emits just the operations in question.
    std::function<void(LiveGenerator&, const Context&)> operations;
    // Takes away what the operations need; without it, the same operations finish into code.
    std::function<void(LiveGeneratorParams&)> inputs;
    // Turns the expectation for `errored` around: it must still be false after the function's end,
    // while finish must return no code all the same.
    bool refused_by_finish = false; // the operations emit, finishing cannot
};

const Failure failures[] = {
    {"a u32_high input of a binary operation",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::add32, K::rd, K::fs_u32_high, K::rt), {});
     }},
    {"a u32_high output of a binary operation",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::load_w, K::ft_u32_high, K::rs, K::imm_s16), {});
     }},
    {"a u32_high operand of a unary operation",
     [](LiveGenerator& g, const Context&) {
         g.gen_unary_op({U::none, K::fs_u32_high, K::rt, false, false}, {});
     }},
    {"a u32_high value of a store",
     [](LiveGenerator& g, const Context&) {
         g.gen_store(StoreOpSpec{N64Vexil::StoreKind::store_w, K::ft_u32_high}, {});
     }},
    {"a u32_low input of a binary operation",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::add32, K::rd, K::fs_u32_low, K::rt), {});
     }},
    {"a u32_low output of a binary operation other than load_w",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::add32, K::fd_u32_low, K::rs, K::rt), {});
     }},
    {"u32_low on both sides of a unary operation",
     [](LiveGenerator& g, const Context&) {
         g.gen_unary_op({U::none, K::fd_u32_low, K::fs_u32_low, false, false}, {});
     }},
    {"always_true",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::always_true, K::fp_condition, K::fs, K::ft), {});
     }},
    {"a first input transformation that is not a width",
     [](LiveGenerator& g, const Context&) {
         // The mask lands in the first transformation slot, the one for rs. The next case puts
         // to_u32 in the second slot, so the two check the slots separately.
         g.gen_binary_op(binary(B::add64, K::rd, K::rs, K::rt, U::mask5), {});
     }},
    {"a second input transformation to_u32",
     [](LiveGenerator& g, const Context&) {
         g.gen_binary_op(binary(B::add64, K::rd, K::rs, K::rt, none, U::to_u32), {});
     }},
    {"a unary transformation that only shapes inputs",
     [](LiveGenerator& g, const Context&) {
         g.gen_unary_op({U::mask6, K::rd, K::rt, false, false}, {});
     }},
    {"lui of a register",
     [](LiveGenerator& g, const Context&) {
         // The input kind is the register rs where lui normally takes its immediate; the operands
         // name just the output register.
         g.gen_unary_op({U::lui, K::rt, K::rs, false, false}, {.rt = 2});
     }},
    {"a high half on an addition",
     [](LiveGenerator& g, const Context&) { instruction(g, I::addiu, relocated(5)); }},
    {"a low half on an or", [](LiveGenerator& g, const Context&) { instruction(g, I::ori, relocated(6)); }},
    {"a jump target relocation on a load",
     [](LiveGenerator& g, const Context&) { instruction(g, I::lw, relocated(4)); }},
    {"a high half on a store", [](LiveGenerator& g, const Context&) { instruction(g, I::sw, relocated(5)); }},
    {"a low half on lui", [](LiveGenerator& g, const Context&) { instruction(g, I::lui, relocated(6)); }},
    {"a high half on a sign extension",
     [](LiveGenerator& g, const Context&) {
         // Calls the unary operation directly with an immediate input, and the relocation arrives
         // through the instruction's operands, not through the spec.
         g.gen_unary_op({U::to_s32, K::rd, K::imm_u16, false, false}, relocated(5));
     }},
    {"a relocated branch", [](LiveGenerator& g, const Context&) { instruction(g, I::beq, relocated(6)); }},
    {"a second open branch",
     [](LiveGenerator& g, const Context&) {
         instruction(g, I::beq, {.rs = 3, .rt = 4});
         // The branch from beq is still open here. A single close follows, so the refusal has to
         // come from the nesting and not from a surplus close.
         instruction(g, I::bne, {.rs = 3, .rt = 4});
         g.gen_branch_close();
     }},
    {"a branch close without an open branch", [](LiveGenerator& g, const Context&) { g.gen_branch_close(); }},
    {"a branch left open at the function's end",
     [](LiveGenerator& g, const Context&) { instruction(g, I::beq, {.rs = 3, .rt = 4}); }},
    {"a branch on a float comparison",
     [](LiveGenerator& g, const Context&) {
         // Opens the branch with a hand-made spec, because the comparison under test works on the
         // float registers fs and ft, unlike the beq and bne of the other branch cases.
         g.gen_branch_open({B::less_float, {none, none}, {K::fs, K::ft}, false, false}, {});
         g.gen_branch_close();
     }},
    {"a relocation without section addresses",
     [](LiveGenerator& g, const Context&) { instruction(g, I::addiu, relocated(6)); },
     [](LiveGeneratorParams& p) { p.local_section_addresses = nullptr; }},
    {"a lookup call without function lookup",
     [](LiveGenerator& g, const Context&) { g.gen_call_lookup_constant(0x80000400); },
     [](LiveGeneratorParams& p) { p.get_function = nullptr; }},
    {"a system call without a handler", [](LiveGenerator& g, const Context&) { g.gen_syscall(0x80000400); },
     [](LiveGeneratorParams& p) { p.syscall_handler = nullptr; }},
    {"an event without the event function", [](LiveGenerator& g, const Context&) { g.gen_trigger_event(0); },
     [](LiveGeneratorParams& p) { p.trigger_event = nullptr; }},
    {"a status write without the status function",
     [](LiveGenerator& g, const Context&) { g.gen_cop0_status_write(2); },
     [](LiveGeneratorParams& p) { p.cop0_status_write = nullptr; }},
    {"a switch without the switch-error function",
     [](LiveGenerator& g, const Context& c) {
         // The label that follows satisfies the table, so emission has nothing to complain about
         // and the absent switch_error function shows up in finish.
         g.gen_switch_open(c, table, 9);
         g.gen_label("L_80000010");
     },
     [](LiveGeneratorParams& p) { p.switch_error = nullptr; }, true},
    {"a switch in a relocatable section that the remap list does not reach",
     [](LiveGenerator& g, const Context& c) {
         // Works on a copy because `table` is shared with the other switch cases. Section 1 is the
         // one build marks relocatable, and the remap list {0} has an entry for index 0 alone, so
         // index 1 lies past its end.
         N64Vexil::JumpTableInfo relocated_table = table;
         relocated_table.section_index = 1;
         g.gen_switch_open(c, relocated_table, 9);
         g.gen_label("L_80000010");
     },
     [](LiveGeneratorParams& p) { p.section_index_remap = {0}; }},
    {"a switch whose table entry the function never labels",
     [](LiveGenerator& g, const Context& c) { g.gen_switch_open(c, table, 9); }},
};

// Keeps the flag as it stood before finish next to what finish returned, so a test can tell a
// refusal while emitting from a refusal while finishing.
struct Built {
    bool errored = false;
    N64Vexil::LiveModuleCode code;
};

// Emits one function around the case's operations and finishes the module. With take_inputs false
// the parameters stay complete and `inputs` is not called.
Built build(const Failure& failure, bool take_inputs) {
    // Section 1 is relocatable and its address is read at run time.
    Context context;
    context.sections.resize(2);
    context.sections[0].ram_addr = 0x80000000;
    context.sections[0].size = 0x10000;
    context.sections[1].ram_addr = 0x80000000;
    context.sections[1].size = 0x10000;
    context.sections[1].relocatable = true;
    // Static storage keeps the array valid after build returns, since the parameters hold pointers
    // to it. Section 1 sits at 0x80100000 here but is linked at 0x80000000, so the two addresses
    // differ for relocated code.
    static const std::array<int32_t, 2> sections{static_cast<int32_t>(0x80000000),
                                                 static_cast<int32_t>(0x80100000)};
    LiveGeneratorParams params = recording_params(sections.data(), sections.data());
    // Has to happen before the generator is constructed from the parameters.
    if (take_inputs && failure.inputs) failure.inputs(params);
    LiveGenerator generator(1, params);
    generator.gen_function_start("f", 0);
    failure.operations(generator, context);
    generator.gen_return(context, 0);
    // Reached with whatever state the operations left behind, which is how a branch left open or a
    // table entry without a label comes to light.
    generator.gen_function_end();
    // Read before finish, so a refusal that finish alone makes does not count as an emission
    // error.
    const bool errored = generator.errored();
    return {errored, generator.finish()};
}

TEST(LiveFailures, EveryFailureRefusesTheModuleSilently) {
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Built built = build(failure, true);
        // Fetching the output also ends both captures, which must happen before the next case
        // starts new ones. It covers the generator's whole life, finish included.
        EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
        // Exactly one of the two flags must be true: an ordinary case sets errored, and a case
        // refused by finish must not.
        EXPECT_NE(built.errored, failure.refused_by_finish);
        EXPECT_FALSE(built.code.good);
        EXPECT_FALSE(built.code.code);
        EXPECT_TRUE(built.code.functions.empty());
        if (failure.inputs) {
            // The control build: the same operations with complete parameters must give good code,
            // or the refusal above would prove nothing about the missing input.
            const Built complete = build(failure, false);
            EXPECT_FALSE(complete.errored);
            EXPECT_TRUE(complete.code.good) << "with everything it needs";
        }
    }
}

} // namespace failures_test
