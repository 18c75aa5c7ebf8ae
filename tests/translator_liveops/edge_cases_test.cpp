// The edge cases of the live generator's operations, each run through both generators on the same
// operations and instruction records: the live module and the C text compiled for the host must both give
// the expected state and make the expected calls.
#include "machine.h"
#include "switch_body.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>

namespace edge_cases_test {

using namespace live_test;
using N64Vexil::Context;
using N64Vexil::Generator;
using N64Vexil::InstrOperands;
using I = N64Vexil::InstrId;

constexpr uint64_t kseg0 = 0xFFFFFFFF80000000ull; // guest 0x80000000 as a register holds it

// A case is run as setup, function, check, once for each generator. The body is issued to both
// generators when the module is built, long before setup fills the machine, so it can't depend on
// register values.
struct EdgeCase {
    const char* name;
    Body body; // a return follows
    std::function<void(Machine&)> setup;
    std::function<void(Machine&)> check;
    bool live_emits_nothing = false; // the live function is as long as one with an empty body
};

// The first address is that of the table and the second the one reported for the switch;
// switch_error lines show them the other way round.
const N64Vexil::JumpTableInfo table = three_entry_table(0x80001000, 0x80000ABC);

void switch_body(Generator& g, const Context& context) {
    live_test::switch_body(g, context, table);
}

// The entry is signed so that a case can aim one place below the table with -1; valid entries are
// 0 to 2.
std::function<void(Machine&)> switch_on(int64_t entry) {
    return [entry](Machine& m) { live_test::switch_on(*m.ctx, table.address, entry); };
}

// Applies `id` to r3 and r4 and copies hi to r5 and lo to r6, which also suits a multiplication.
// Division by 0 must leave the dividend in hi and, when signed, -1 or 1 in lo: 7 by 0 gives 7 and
// -1, -7 by 0 gives -7 and 1. The most negative value by -1 must give itself and remainder 0,
// where a bare x86 idiv would fault.
void division(Generator& g, I id) {
    instruction(g, id, {.rs = 3, .rt = 4});
    instruction(g, I::mfhi, {.rd = 5});
    instruction(g, I::mflo, {.rd = 6});
}

// Captures by value, since the returned function is called long after the arguments are gone.
// Negative operands are written as complements: ~6 is -7 and ~0 is -1.
std::function<void(Machine&)> operands(uint64_t a, uint64_t b) {
    return [=](Machine& m) {
        gpr(*m.ctx, 3) = a;
        gpr(*m.ctx, 4) = b;
    };
}

// Checks the registers that `division` copied the results to. For DMULTU of two operands of 2^64 -
// 1 the product is 2^128 - 2^65 + 1, so hi is 2^64 - 2, written ~1, and lo is 1.
std::function<void(Machine&)> hi_lo(uint64_t hi, uint64_t lo) {
    return [=](Machine& m) {
        EXPECT_EQ(gpr(*m.ctx, 5), hi);
        EXPECT_EQ(gpr(*m.ctx, 6), lo);
    };
}

const std::function<void(Machine&)> nothing = [](Machine&) {};

// `operands` with a relocation of `type` (5 high half, 6 low half) to `offset` in a section of this module
// or, for a reference, of the base game.
InstrOperands relocated(InstrOperands operands, bool reference, uint8_t type, uint32_t section,
                        uint32_t offset) {
    operands.reloc_as_reference = reference;
    operands.reloc_type = type;
    operands.reloc_section = section;
    operands.reloc_offset = offset;
    return operands;
}

// The name of the function whose case runs, which a switch reports.
std::string running_function;

// Expected values are written out and not taken from one of the two builds, so an error that both
// share is still caught. Registers a case doesn't set are expected to start at 0 after the reset.
const EdgeCase edge_cases[] = {
    {"an output of register 0 is dropped",
     [](Generator& g, const Context&) { instruction(g, I::addu, {.rd = 0, .rs = 3, .rt = 4}); },
     [](Machine& m) {
         // The slot gets a value that differs from the sum r3 + r4, so a store that wasn't dropped
         // would change it.
         m.ctx->r0 = 0x77;
         m.ctx->r3 = 1;
     },
     [](Machine& m) { EXPECT_EQ(m.ctx->r0, 0x77u); }, true},
    {"a load into register 0 is dropped",
     [](Generator& g, const Context&) { instruction(g, I::lw, {.rs = 3, .rt = 0}); },
     [](Machine& m) { m.ctx->r3 = kseg0; }, [](Machine& m) { EXPECT_EQ(m.ctx->r0, 0u); }, true},
    {"register 0 reads as 0 whatever its slot holds",
     [](Generator& g, const Context&) { instruction(g, I::addu, {.rd = 2, .rs = 0, .rt = 3}); },
     [](Machine& m) {
         // Were the slot read, the sum would be 0x55 + 5 = 0x5A and not 5.
         m.ctx->r0 = 0x55;
         m.ctx->r3 = 5;
     },
     [](Machine& m) { EXPECT_EQ(m.ctx->r2, 5u); }},
    {"lui 0x8000 sets the upper 32 bits",
     [](Generator& g, const Context&) { instruction(g, I::lui, {.rt = 2, .imm16 = 0x8000}); }, nothing,
     [](Machine& m) { EXPECT_EQ(m.ctx->r2, 0xFFFFFFFF80000000ull); }},
    {"load_b of 0x80000001 reads the host byte at the base + 2",
     [](Generator& g, const Context&) {
         // The same byte is loaded signed and unsigned, because only the extension to 64 bits
         // differs.
         instruction(g, I::lb, {.rs = 3, .rt = 2, .imm16 = 1});
         instruction(g, I::lbu, {.rs = 3, .rt = 4, .imm16 = 1});
     },
     [](Machine& m) {
         m.ctx->r3 = kseg0;
         // Puts 0x98, 0x99, 0x9A and 0x9B into host bytes 0 to 3. Guest words lie in host order,
         // so guest byte 1 is host byte 1 ^ 3 = 2, which holds 0x9A; its top bit is set, so lb
         // must fill the upper bits with ones.
         for (uint8_t i = 0; i < 4; ++i) m.rdram[i] = static_cast<uint8_t>(0x98 + i);
     },
     [](Machine& m) {
         EXPECT_EQ(m.ctx->r2, 0xFFFFFFFFFFFFFF9Aull);
         EXPECT_EQ(m.ctx->r4, 0x9Au);
     }},
    {"a doubleword load of two stored words has the lower address's word high",
     [](Generator& g, const Context&) {
         instruction(g, I::sw, {.rs = 5, .rt = 3, .imm16 = 0x100});
         instruction(g, I::sw, {.rs = 5, .rt = 4, .imm16 = 0x104});
         // Reading the eight bytes as one little-endian host value would give 0x5566778811223344,
         // so the load has to exchange the two words.
         instruction(g, I::ld, {.rs = 5, .rt = 2, .imm16 = 0x100});
     },
     [](Machine& m) {
         // `operands` returns a function, which is called on the spot to set r3 and r4.
         operands(0x11223344, 0x55667788)(m);
         m.ctx->r5 = kseg0;
     },
     [](Machine& m) { EXPECT_EQ(m.ctx->r2, 0x1122334455667788ull); }},
    {"load_w into an even float register keeps its upper half",
     [](Generator& g, const Context&) { instruction(g, I::lwc1, {.rs = 5, .ft = 2, .imm16 = 0x200}); },
     [](Machine& m) {
         m.ctx->r5 = kseg0;
         // A pattern in both halves shows which one the load writes: the lower must become
         // 0x3F800000 and the upper must stay.
         m.ctx->f2.u64 = 0xAAAAAAAABBBBBBBBull;
         vexil::guest::write_u32(m.rdram, 0x80000200, 0x3F800000);
     },
     [](Machine& m) { EXPECT_EQ(m.ctx->f2.u64, 0xAAAAAAAA3F800000ull); }},
    {"load_w into an odd float register goes through the odd-float pointer",
     [](Generator& g, const Context&) { instruction(g, I::lwc1, {.rs = 5, .ft = 3, .imm16 = 0x200}); },
     [](Machine& m) {
         m.ctx->r5 = kseg0;
         m.ctx->f2.u64 = 0xAAAAAAAABBBBBBBBull;
         vexil::guest::write_u32(m.rdram, 0x80000200, 0x3F800000);
     },
     [](Machine& m) {
         // In this float mode the odd register 3 is the upper half of f2, so the word lands there,
         // the lower half survives and the separate slot f3 isn't touched.
         EXPECT_EQ(m.ctx->f2.u64, 0x3F800000BBBBBBBBull);
         EXPECT_EQ(m.ctx->f3.u64, 0u);
     }},
    {"an address register that is not a sign-extended word still reaches guest memory",
     [](Generator& g, const Context&) { instruction(g, I::lw, {.rs = 3, .rt = 2, .imm16 = 4}); },
     [](Machine& m) {
         // Adding 4 gives 0x180000104, of which only the low 32 bits count as a guest address,
         // 0x80000104. The loaded word has its top bit set and is therefore sign-extended in r2.
         m.ctx->r3 = 0x0000000180000100ull;
         vexil::guest::write_u32(m.rdram, 0x80000104, 0xCAFEF00D);
     },
     [](Machine& m) { EXPECT_EQ(m.ctx->r2, 0xFFFFFFFFCAFEF00Dull); }},
    {"DIV 7 by 0", [](Generator& g, const Context&) { division(g, I::div); }, operands(7, 0),
     hi_lo(7, ~0ull)},
    {"DIV -7 by 0", [](Generator& g, const Context&) { division(g, I::div); }, operands(~6ull, 0),
     hi_lo(~6ull, 1)},
    {"DIVU by 0", [](Generator& g, const Context&) { division(g, I::divu); }, operands(kseg0, 0),
     hi_lo(kseg0, ~0ull)},
    {"DDIV by 0", [](Generator& g, const Context&) { division(g, I::ddiv); }, operands(1ull << 40, 0),
     hi_lo(1ull << 40, ~0ull)},
    {"DDIV of the most negative value by -1", [](Generator& g, const Context&) { division(g, I::ddiv); },
     operands(1ull << 63, ~0ull), hi_lo(0, 1ull << 63)},
    {"DIV of the most negative word by -1", [](Generator& g, const Context&) { division(g, I::div); },
     operands(kseg0, ~0ull), hi_lo(0, kseg0)},
    {"DMULTU gives the upper 64 bits in hi", [](Generator& g, const Context&) { division(g, I::dmultu); },
     operands(~0ull, ~0ull), hi_lo(~1ull, 1)},
    {"a switch at the table + 4 x entries reports the switch", switch_body, switch_on(3),
     [](Machine& m) {
         // r2 still 0 shows that none of the switch targets ran. Entry 3 is the first one past a
         // table of three.
         EXPECT_EQ(m.ctx->r2, 0u);
         EXPECT_EQ(recorded_calls(),
                   std::vector<std::string>{"switch_error " + running_function + " 0x80000ABC 0x80001000"});
     }},
    {"a switch at the last entry takes it", switch_body, switch_on(2),
     [](Machine& m) {
         // The highest valid entry must not be caught by the range check, hence the empty call
         // list.
         EXPECT_EQ(m.ctx->r2, 3u << 16);
         EXPECT_TRUE(recorded_calls().empty());
     }},
    {"a switch below the table reports the switch", switch_body, switch_on(-1),
     [](Machine& m) {
         // An index of -1 must be refused like one that is too large, with the same report.
         EXPECT_EQ(m.ctx->r2, 0u);
         EXPECT_EQ(recorded_calls(),
                   std::vector<std::string>{"switch_error " + running_function + " 0x80000ABC 0x80001000"});
     }},
    {"reading the float status into register 0 makes no call",
     [](Generator& g, const Context&) { g.gen_fpu_status_read(0); }, nothing,
     [](Machine& m) { EXPECT_EQ(m.ctx->r0, 0u); }, true},
    {"writing 6 to the float status rounds upward",
     [](Generator& g, const Context&) {
         // Of the written 6 only the low two bits, the rounding mode, are read back: r4 becomes 2,
         // which means upward. The conversion then turns 2.25 into 3, where rounding to nearest
         // would give 2.
         g.gen_fpu_status_write(3);
         g.gen_fpu_status_read(4);
         instruction(g, I::cvt_w_s, {.fd = 6, .fs = 2});
     },
     [](Machine& m) {
         m.ctx->r3 = 6;
         m.ctx->f2.fl = 2.25f;
     },
     [](Machine& m) {
         // The mode is still changed on the host after the function returns. The next case expects
         // rounding to even, so the machine reset between runs has to bring the default mode back.
         EXPECT_EQ(std::fegetround(), FE_UPWARD);
         EXPECT_EQ(m.ctx->r4, 2u);
         EXPECT_EQ(m.ctx->f6.u32l, 3u);
     }},
    {"round_w_s of 2.5 rounds away from zero, cvt_w_s to even",
     [](Generator& g, const Context&) {
         // round_w_s ignores the current mode and takes halves away from zero, so 2.5 gives 3 and
         // -2.5 gives -3, while cvt_w_s follows the mode, which by default takes 2.5 to the even
         // 2.
         instruction(g, I::round_w_s, {.fd = 4, .fs = 2});
         instruction(g, I::cvt_w_s, {.fd = 6, .fs = 2});
         instruction(g, I::round_w_s, {.fd = 8, .fs = 10});
     },
     [](Machine& m) {
         m.ctx->f2.fl = 2.5f;
         m.ctx->f10.fl = -2.5f;
     },
     [](Machine& m) {
         EXPECT_EQ(m.ctx->f4.u32l, 3u);
         EXPECT_EQ(m.ctx->f6.u32l, 2u);
         EXPECT_EQ(m.ctx->f8.u32l, static_cast<uint32_t>(-3));
     }},
    {"float to integer of NaN and out-of-range values gives the largest positive integer",
     [](Generator& g, const Context&) {
         // Covers word and doubleword results, single and double sources and more than one
         // rounding operation, as each combination may take its own path through a generator.
         instruction(g, I::trunc_w_s, {.fd = 4, .fs = 2});
         instruction(g, I::trunc_w_d, {.fd = 6, .fs = 8});
         instruction(g, I::cvt_l_d, {.fd = 10, .fs = 8});
         instruction(g, I::floor_w_s, {.fd = 12, .fs = 14});
         instruction(g, I::trunc_w_s, {.fd = 16, .fs = 18});
     },
     [](Machine& m) {
         m.ctx->f2.u32l = 0x7FC00000; // NaN
         // Below the smallest 64-bit integer, about -9.22e18, so it is out of range for trunc_w_d
         // and for cvt_l_d.
         m.ctx->f8.d = -1e19;
         m.ctx->f14.fl = -3e9f;
         m.ctx->f18.fl = -2147483648.0f; // the most negative word itself
     },
     [](Machine& m) {
         // Negative values out of range also give the largest positive integer, not the most
         // negative. An x86 conversion yields 0x80000000 for each of these inputs, so its result
         // has to be corrected, yet for -2147483648.0 that same pattern is the right answer and
         // must be kept.
         EXPECT_EQ(m.ctx->f4.u32l, 0x7FFFFFFFu);
         EXPECT_EQ(m.ctx->f6.u32l, 0x7FFFFFFFu);
         EXPECT_EQ(m.ctx->f10.u64, 0x7FFFFFFFFFFFFFFFull);
         EXPECT_EQ(m.ctx->f12.u32l, 0x7FFFFFFFu);
         EXPECT_EQ(m.ctx->f16.u32l, 0x80000000u);
     }},
    {"sqrt of a single in place passes through the float temporary",
     [](Generator& g, const Context&) { instruction(g, I::sqrt_s, {.fd = 2, .fs = 2}); },
     [](Machine& m) { m.ctx->f2.fl = 2.25f; }, [](Machine& m) { EXPECT_EQ(m.ctx->f2.fl, 1.5f); }},
    {"relocated high and low halves read the section addresses",
     [](Generator& g, const Context&) {
         // Section 1 lies at 0x80123400, so the target is 0x80123400 + 0x9C00 = 0x8012D000. Its
         // low half 0xD000 is added as a negative number, so the high half must be rounded up to
         // 0x8013: 0x80130000 - 0x3000 = 0x8012D000.
         instruction(g, I::lui, relocated({.rt = 2}, false, 5, 1, 0x9C00));
         instruction(g, I::addiu, relocated({.rs = 2, .rt = 2}, false, 6, 1, 0x9C00));
         // Base-game section 2 lies at 0x80008000, so the target is 0x80008010. The low half is
         // negative again, which is why r3 is expected to hold 0x80010000, and the load adds
         // -0x7FF0 to it.
         instruction(g, I::lui, relocated({.rt = 3}, true, 5, 2, 0x10));
         instruction(g, I::lw, relocated({.rs = 3, .rt = 4}, true, 6, 2, 0x10));
         // Shares the high half in r3 with the load, since 0x80008014 needs the same one.
         instruction(g, I::sw, relocated({.rs = 3, .rt = 4}, true, 6, 2, 0x14));
     },
     [](Machine& m) { vexil::guest::write_u32(m.rdram, 0x80008010, 0x12345678); },
     [](Machine& m) {
         EXPECT_EQ(m.ctx->r2, 0xFFFFFFFF8012D000ull);
         EXPECT_EQ(m.ctx->r3, 0xFFFFFFFF80010000ull);
         EXPECT_EQ(m.ctx->r4, 0x12345678u);
         EXPECT_EQ(vexil::guest::read_u32(m.rdram, 0x80008014), 0x12345678u);
     }},
    {"calls through lookup, system calls, traps and events reach the runtime",
     [](Generator& g, const Context&) {
         g.gen_call_lookup_constant(0x80001234);
         // r4 holds 0x180004321 with bits above the low word; the lookup must receive just
         // 0x80004321.
         g.gen_call_lookup_register(4);
         g.gen_syscall(0x80000040);
         g.gen_break(0x80000044);
         g.gen_pause_self();
         // Recorded as event 42, the index 2 plus the base event index of 40.
         g.gen_trigger_event(2);
     },
     [](Machine& m) { m.ctx->r4 = 0x0000000180004321ull; },
     [](Machine&) {
         EXPECT_EQ(recorded_calls(),
                   (std::vector<std::string>{"lookup 0x80001234", "callee", "lookup 0x80004321", "callee",
                                             "syscall 0x80000040", "break 0x80000044", "pause", "event 42"}));
     }},
    {"the status register's float mode moves the odd-float pointer",
     [](Generator& g, const Context&) {
         g.gen_cop0_status_write(3);
         g.gen_cop0_status_read(4);
         instruction(g, I::mtc1, {.rt = 5, .fs = 3});
     },
     [](Machine& m) {
         // Bit 26 is the FR bit of the status register, which makes all 32 float registers
         // independent.
         m.ctx->r3 = 1u << 26;
         m.ctx->r5 = 0x44;
     },
     [](Machine& m) {
         EXPECT_EQ(m.ctx->r4, 1u << 26);
         EXPECT_EQ(m.ctx->fr_mode, 1);
         // With the bit set, mtc1 to register 3 must write f3 itself; had the odd-float pointer
         // stayed where it was, the value would be in the upper half of f2.
         EXPECT_EQ(m.ctx->f3.u32l, 0x44u);
         EXPECT_EQ(m.ctx->f2.u64, 0u);
     }},
};

class EdgeCases : public ::testing::Test {
protected:
    // The module is built once for the whole suite, as each build runs the C compiler. The context
    // can be a local because the bodies use it only while the constructor runs.
    static void SetUpTestSuite() {
        Context context;
        context.sections.resize(1);
        context.sections[0].ram_addr = 0x80000000;
        context.sections[0].size = 0x10000;
        // Function 0 just returns and serves as the yardstick for cases that must emit nothing. It
        // moves every case up by one: case i is function i + 1.
        std::vector<DualFunction> functions{
            {"empty", [](Generator& g, const Context& c) { g.gen_return(c, 0); }}};
        for (const EdgeCase& edge : edge_cases) {
            // The current size serves as the number, so the first case is edge_case_1. The titles
            // contain spaces and can't be C function names. Capturing `edge` by reference is fine,
            // since it refers to an element of the static array.
            functions.push_back(
                {"edge_case_" + std::to_string(functions.size()), [&edge](Generator& g, const Context& c) {
                     edge.body(g, c);
                     g.gen_return(c, 0);
                 }});
        }
        module_ = new DualModule(std::move(functions), context, "edge_cases");
        // Set after the build on purpose: both builds must read the section addresses at run time
        // and not fix them in the code.
        module_->local_sections[1] = static_cast<int32_t>(0x80123400);
        module_->reference_sections[2] = static_cast<int32_t>(0x80008000);
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static DualModule* module_;
};
DualModule* EdgeCases::module_ = nullptr;

TEST_F(EdgeCases, BothGeneratorsGiveTheDocumentedResults) {
    // Fatal, because after a failed C build there are no C functions to fetch.
    ASSERT_EQ(module_->error(), "");
    Machine machine;
    for (std::size_t i = 0; i < std::size(edge_cases); ++i) {
        const EdgeCase& edge = edge_cases[i];
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(edge.name) + (live ? " (live)" : " (C)"));
            // Must come before the setup, so that registers, guest memory and recorded calls left
            // by the previous run don't reach this one.
            machine.reset();
            // switch_error lines carry the name of the function, so the check needs the name of
            // the case that is running.
            running_function = module_->name(i + 1);
            edge.setup(machine);
            machine.run(live ? module_->live(i + 1) : module_->c(i + 1));
            edge.check(machine);
        }
        if (edge.live_emits_nothing) {
            // Equal length to the function that only returns means the operation added no machine
            // code. Only the live build is measured; the size of the C function is up to the host
            // compiler.
            EXPECT_EQ(module_->live_size(i + 1), module_->live_size(0)) << edge.name;
        }
    }
    machine.reset();
}

// The C function returns when control reaches its end; the live function must too, instead of running on
// into the function placed after it.
TEST(FunctionEnd, ControlThatReachesTheEndReturns) {
    // Neither function has a relocation, so a single zero entry can serve as both section tables.
    const std::array<int32_t, 1> sections{};
    N64Vexil::LiveGenerator generator(2, recording_params(sections.data(), sections.data()));
    const I ids[] = {I::lui, I::ori};
    for (std::size_t i = 0; i < 2; ++i) {
        generator.gen_function_start("falls_off", i);
        instruction(generator, ids[i], {.rt = static_cast<int32_t>(2 + i), .imm16 = 7});
        // Ends the function with no gen_return before it, so the return has to come from the end
        // itself.
        generator.gen_function_end();
    }
    const N64Vexil::LiveModuleCode code = generator.finish();
    ASSERT_TRUE(code.good);
    Machine machine;
    machine.run(code.functions[0]);
    // Function 0 sets r2 to 7 << 16. Had control run on into function 1, its ori would have left 7
    // in r3.
    EXPECT_EQ(machine.ctx->r2, 7u << 16);
    EXPECT_EQ(machine.ctx->r3, 0u);
}

} // namespace edge_cases_test
