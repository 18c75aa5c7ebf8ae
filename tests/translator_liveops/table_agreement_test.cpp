// Every row of the four instruction tables and every multiply and divide, through both generators with
// the same instruction records, run on varied register files (both float-register modes, all four
// rounding modes): the live function must leave the registers, hi, lo, the float condition, guest memory
// and the rounding mode exactly as the C function does.
#include "machine.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <random>

namespace table_agreement_test {

using namespace live_test;
using N64Vexil::Context;
using N64Vexil::Generator;
using N64Vexil::InstrOperands;
using I = N64Vexil::InstrId;
using K = N64Vexil::OperandKind;

// The sign-extended 64-bit form of the 32-bit address 0x80000000. run() adds an offset to it to
// build base registers, and it is also one of the integer values below.
constexpr uint64_t kseg0 = 0xFFFFFFFF80000000ull;
// What base registers point into: the middle of the machine's window, so that every 16-bit offset stays
// inside it.
constexpr uint32_t memory_area = 0x80008000;

// Register numbers and immediates of each instruction; the base register of memory rows is never 0.
const InstrOperands variants[] = {
    {.rd = 2, .rs = 3, .rt = 4, .sa = 5, .fd = 6, .fs = 8, .ft = 10, .imm16 = 0x8010},
    {.rd = 3, .rs = 3, .rt = 3, .sa = 31, .fd = 8, .fs = 8, .ft = 8, .imm16 = 0x0013},
    {.rd = 4, .rs = 5, .rt = 0, .sa = 0, .fd = 5, .fs = 7, .ft = 9, .imm16 = 0xFFF5},
};

// Interesting values for general registers, and for float registers as single pairs or doubles.
const uint64_t integers[] = {0,
                             1,
                             ~0ull,
                             7,
                             0x7FFFFFFF,
                             kseg0,
                             0xFFFFFFFF87654321ull,
                             0x123456789ABCDEFull,
                             0x8000000000000000ull,
                             0x7FFFFFFFFFFFFFFFull,
                             0x00000000FFFFFFFFull,
                             36,
                             0xFFFFFFFFFFFFFFC1ull};
// Chosen around the edges of conversion and rounding: 1e-40f is denormal, 2147483648.0f is one
// past the largest 32-bit integer while its negative is the smallest, and 16777217 (2^24 + 1) has
// no exact float, so it is stored as a neighbour.
const float singles[] = {0.0f, -0.0f,  1.0f,          2.5f,           -2.5f,       3.7f, -1e10f,
                         3e9f, 1e-40f, 2147483648.0f, -2147483648.0f, 16777217.0f, 0.1f};
// 9.2233720368547758e18 is 2^63, one past the largest signed 64-bit integer, and 1e-310 is
// denormal. -2147483648.5 lies half a unit below the smallest 32-bit integer, so whether its
// conversion fits depends on the rounding mode.
const double doubles[] = {0.0, -0.0,   2.5,        -3.5,          1e19,        -1e19, 9.2233720368547758e18,
                          0.1, 1e-310, 123456.789, -2147483648.5, 4294967296.0};
// The NaNs are kept as bit patterns, outside the pools above, so that states() can put exact bits
// into a register.
constexpr uint32_t single_nan = 0x7FC00000;
constexpr uint64_t double_nan = 0x7FF8000000000000ull;

// Copies the bytes, because a cast would convert the value: bits(1.0f) is 0x3F800000, not 1. The
// argument's type selects the 32-bit or the 64-bit overload.
uint32_t bits(float value) {
    uint32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}
uint64_t bits(double value) {
    uint64_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// One starting point for a run. The context is zeroed, so whatever states() doesn't fill stays 0,
// including r0. The rounding field is the number passed to set_fpu_rounding_mode, 0 to 3.
struct State {
    vexil_context ctx{};
    bool fr_mode = false;
    uint32_t rounding = 0;
};

// Builds eight register files from a fixed seed, so the register file number in a failure message
// means the same contents when the test is run again.
std::vector<State> states() {
    std::mt19937_64 random(20260514);
    auto pick = [&](const auto& pool) { return pool[random() % std::size(pool)]; };
    std::vector<State> result;
    for (uint32_t n = 0; n < 8; ++n) {
        State s;
        // The lowest bit of n picks the float-register mode and the rest the rounding mode, which
        // gives all 2 x 4 pairs once: n = 5 is fr_mode on with rounding 2.
        s.fr_mode = n % 2 == 1;
        s.rounding = n / 2;
        // Starts at 1 because r0 must read as zero.
        for (int r = 1; r < 32; ++r) gpr(s.ctx, r) = pick(integers);
        for (int f = 0; f < 32; ++f) {
            // Picks what kind of contents the register gets: a double, two singles, NaNs or a raw
            // integer. Rows that read it as another kind than it holds are exercised as well.
            switch (random() % 4) {
            case 0:
                fpr(s.ctx, f).u64 = bits(pick(doubles));
                break;
            case 1:
                // Two independent singles fill the upper and lower halves, so a single-precision
                // read finds a chosen value in either half.
                fpr(s.ctx, f).u64 = (uint64_t{bits(pick(singles))} << 32) | bits(pick(singles));
                break;
            case 2:
                // One time in three this is the double NaN, whose upper half is also a NaN as a
                // single. Otherwise both halves are single NaNs, and read as a double that pattern
                // is a large finite number, since its exponent field is 0x7FC and not 0x7FF.
                fpr(s.ctx, f).u64 =
                    random() % 3 == 0 ? double_nan : (uint64_t{single_nan} << 32) | single_nan;
                break;
            default:
                fpr(s.ctx, f).u64 = pick(integers);
                break;
            }
        }
        result.push_back(s);
    }
    return result;
}

// Tells run() which rows use rs as an address. Stores have a table of their own, while loads share
// the binary table with arithmetic and are recognised by their operation.
bool is_memory_row(I id) {
    if (N64Vexil::store_op_table.find(id) != nullptr) return true;
    const N64Vexil::BinaryOpSpec* row = N64Vexil::binary_op_table.find(id);
    // Relies on the load operations standing together in the enum from load_d to load_wr. A load
    // added outside that range would run with a random base register.
    return row != nullptr && row->operation >= N64Vexil::BinaryOperation::load_d &&
           row->operation <= N64Vexil::BinaryOperation::load_wr;
}

struct RowCase {
    I id;
    InstrOperands operands;
};

// Sets hi, lo and the float condition from registers first, and makes them visible afterwards, so that
// both generators' own places for them are compared.
void body(Generator& g, const Context& context, const RowCase& row) {
    // The registers used around the tested row (r24 to r28, f20 and f22) are not among the
    // variants' operands, so this setup and the reads afterwards don't disturb what the row reads
    // or writes.
    instruction(g, I::mthi, {.rs = 24});
    instruction(g, I::mtlo, {.rs = 25});
    instruction(g, I::c_lt_s, {.fs = 20, .ft = 22});
    instruction(g, row.id, row.operands);
    // A branch row opens a block that has to be closed before the function goes on. The lui in it
    // writes 0x12340000 to r1, a value that is not in the integer pool, so a taken and an untaken
    // branch leave different registers.
    if (N64Vexil::branch_op_table.find(row.id) != nullptr) {
        instruction(g, I::lui, {.rt = 1, .imm16 = 0x1234});
        g.gen_branch_close();
    }
    // first_difference() looks at general and float registers, not at hi and lo themselves, so
    // both are copied into r26 and r27.
    instruction(g, I::mfhi, {.rd = 26});
    instruction(g, I::mflo, {.rd = 27});
    // The float condition shows up in the same way: r28 becomes 0x00990000 if the condition is set
    // and otherwise keeps its starting value, which can't be equal to it.
    instruction(g, I::bc1t, {});
    instruction(g, I::lui, {.rt = 28, .imm16 = 0x99});
    g.gen_branch_close();
    g.gen_return(context, 0);
}

// Lists each instruction with each operand variant. The order matters, because a case's position
// is also the index of its function in the module. With three variants per instruction, case 7 is
// the third instruction with the second variant.
std::vector<RowCase> row_cases() {
    std::vector<I> ids;
    for (const auto& row : N64Vexil::binary_op_table.rows()) ids.push_back(row.id);
    for (const auto& row : N64Vexil::unary_op_table.rows()) ids.push_back(row.id);
    for (const auto& row : N64Vexil::branch_op_table.rows()) ids.push_back(row.id);
    for (const auto& row : N64Vexil::store_op_table.rows()) ids.push_back(row.id);
    for (I id : {I::mult, I::multu, I::dmult, I::dmultu, I::div, I::divu, I::ddiv, I::ddivu})
        ids.push_back(id);
    std::vector<RowCase> cases;
    for (I id : ids) {
        for (const InstrOperands& operands : variants) cases.push_back({id, operands});
    }
    return cases;
}

// What a run left behind, copied so that the next run can reuse the machine. The copied f_odd
// still points into the machine's own context, so it must not be followed from here.
struct Snapshot {
    vexil_context ctx;
    std::vector<uint8_t> memory;
    int rounding;
};

// Puts the machine into the given state, calls the function and copies the result. Both
// generators' functions go through here with the same arguments, so a difference between two
// snapshots comes from the functions.
Snapshot run(Machine& machine, const State& state, const RowCase& row, vexil_host_function_t function) {
    machine.reset();
    *machine.ctx = state.ctx;
    // Must follow the context copy, which overwrites the pointer with the state's null. With
    // fr_mode, odd singles start at the low word of f1; without it they are the upper halves of
    // the even registers, so the pointer is one word into f0.
    machine.ctx->f_odd =
        state.fr_mode ? &machine.ctx->f1.u32l : reinterpret_cast<uint32_t*>(&machine.ctx->f0) + 1;
    machine.ctx->fr_mode = state.fr_mode;
    // Bit 26 is the FR bit of the status register, kept in step with fr_mode.
    machine.ctx->status = state.fr_mode ? 1u << 26 : 0;
    // Replaces the random base after the registers were copied. The rounding number also shifts
    // the address by 0, 3, 6 or 9 bytes, so the low three bits are 0, 3, 6 or 1: rounding 1 gives
    // 0xFFFFFFFF80008003.
    if (is_memory_row(row.id))
        gpr(*machine.ctx, row.operands.rs) = kseg0 + (memory_area & 0x7FFFFFFF) + (state.rounding * 3);
    // Built once and copied for each run. The i >> 8 term keeps blocks of 256 bytes from being
    // equal: byte 0 is 0, but byte 256 is 1, so an access that is off by 256 shows.
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> bytes(Machine::window);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
        return bytes;
    }();
    std::memcpy(machine.rdram, pattern.data(), pattern.size());
    // Set right before the call and put back to 0 right after the snapshot, so the comparison and
    // the test framework don't run in the tested mode. fegetround() has to be read before that
    // reset, or a function that changes the mode would go unnoticed.
    N64Vexil::set_fpu_rounding_mode(state.rounding);
    machine.run(function);
    Snapshot snapshot{*machine.ctx, {machine.rdram, machine.rdram + Machine::window}, std::fegetround()};
    N64Vexil::set_fpu_rounding_mode(0);
    return snapshot;
}

// Returns an empty string when the snapshots agree, otherwise a text for the first mismatch.
// Registers come first, r0, f0, r1, f1 and so on, then memory, then the rounding mode. The casts
// are there because gpr and fpr take a non-const context; nothing is written.
std::string first_difference(const Snapshot& live, const Snapshot& c) {
    for (int r = 0; r < 32; ++r) {
        const uint64_t a = gpr(const_cast<vexil_context&>(live.ctx), r),
                       b = gpr(const_cast<vexil_context&>(c.ctx), r);
        if (a != b) return fmt::format("r{}: live {:016X}, C {:016X}", r, a, b);
        const uint64_t fa = fpr(const_cast<vexil_context&>(live.ctx), r).u64,
                       fb = fpr(const_cast<vexil_context&>(c.ctx), r).u64;
        if (fa != fb) return fmt::format("f{}: live {:016X}, C {:016X}", r, fa, fb);
    }
    if (live.memory != c.memory) return "guest memory";
    if (live.rounding != c.rounding) return "rounding mode";
    return {};
}

TEST(TableAgreement, EveryRowLeavesWhatTheCPathLeaves) {
    const std::vector<RowCase> cases = row_cases();
    std::vector<DualFunction> functions;
    // The generator callbacks hold references into cases, so that vector must stay unchanged and
    // alive while they can be called. The name uses the size before the push, so row_7 is the
    // function at index 7.
    for (const RowCase& row : cases)
        functions.push_back({fmt::format("row_{}", functions.size()),
                             [&row](Generator& g, const Context& context) { body(g, context, row); }});
    const DualModule module(std::move(functions), Context{}, "table_agreement");
    // Stops here on a failed build, since the loop below calls the module's functions.
    ASSERT_EQ(module.error(), "");
    Machine machine;
    const std::vector<State> register_files = states();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (std::size_t s = 0; s < register_files.size(); ++s) {
            // Both runs share one machine. That works because run() resets it and rewrites
            // registers and memory each time, so nothing the live function stored reaches the C
            // function.
            const Snapshot live = run(machine, register_files[s], cases[i], module.live(i));
            const Snapshot c = run(machine, register_files[s], cases[i], module.c(i));
            const std::string difference = first_difference(live, c);
            EXPECT_EQ(difference, "") << "instruction " << static_cast<int>(cases[i].id) << " ("
                                      << module.name(i) << "), register file " << s;
        }
    }
}

} // namespace table_agreement_test
