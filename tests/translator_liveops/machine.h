// The state generated functions of these tests run on: a guest memory reservation of the runtime and a
// register file, and the operations the function translator would emit for one instruction.
#pragma once

#include "dual_module.h"
#include "runtime/guest_memory.h"
#include "translator/instruction_tables.h"
#include "translator/live/fpu_rounding_mode.h"

#include <cstring>
#include <memory>

namespace live_test {

struct Machine {
    // The first 64 KiB of guest memory (from 0x80000000), cleared by reset.
    static constexpr std::size_t window = 0x10000;

    Machine() : rdram(vexil::reserve_guest_memory()), ctx(std::make_unique<vexil_context>()) { reset(); }
    ~Machine() {
        if (rdram != nullptr) vexil::release_guest_memory(rdram);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // A cleared register file (odd float registers in the upper halves of the even ones), cleared memory,
    // no recorded calls, rounding to nearest.
    void reset() {
        *ctx = vexil_context{};
        ctx->f_odd = reinterpret_cast<uint32_t*>(&ctx->f0) + 1;
        std::memset(rdram, 0, window);
        recorded_calls().clear();
        N64Vexil::set_fpu_rounding_mode(0);
    }
    void run(vexil_host_function_t function) { function(rdram, ctx.get()); }

    uint8_t* rdram;
    std::unique_ptr<vexil_context> ctx;
};

// The general register `n` of the context.
inline uint64_t& gpr(vexil_context& ctx, int n) {
    return (&ctx.r0)[n];
}
inline vexil_fpr& fpr(vexil_context& ctx, int n) {
    return (&ctx.f0)[n];
}

// Emits the operation that the instruction tables give `id` (for a branch, its opening), or the multiply
// or divide, with `operands`: what the function translator emits for one instruction.
inline void instruction(N64Vexil::Generator& g, N64Vexil::InstrId id,
                        const N64Vexil::InstrOperands& operands) {
    using namespace N64Vexil;
    if (const BinaryOpSpec* row = binary_op_table.find(id)) return g.gen_binary_op(*row, operands);
    if (const UnaryOpSpec* row = unary_op_table.find(id)) return g.gen_unary_op(*row, operands);
    if (const StoreOpSpec* row = store_op_table.find(id)) return g.gen_store(*row, operands);
    if (const BranchOpSpec* row = branch_op_table.find(id)) return g.gen_branch_open(*row, operands);
    g.gen_mul_div(id, operands.rs, operands.rt);
}

} // namespace live_test
