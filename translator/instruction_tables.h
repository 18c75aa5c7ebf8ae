// The four read-only tables that map an instruction id to the one generator operation that translates
// it. They are built at compile time, so any thread may read them at any time; lookup is one array index.
#pragma once

#include "translator/instruction_id.h"
#include "translator/operations.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace N64Vexil {

template <class Spec> struct OpRow {
    InstrId id;
    Spec spec;
};

// Position of each id's row plus one, 0 meaning no row.
using OpTableSlots = std::array<uint8_t, instr_id_count>;

template <class Spec> class InstructionTable {
public:
    constexpr InstructionTable(std::span<const OpRow<Spec>> rows, const OpTableSlots& slots)
        : rows_(rows), slots_(&slots) {}

    // The row for `id`, or null when the table has none.
    const Spec* find(InstrId id) const {
        auto index = static_cast<std::size_t>(id);
        if (index >= slots_->size() || (*slots_)[index] == 0) return nullptr;
        return &rows_[(*slots_)[index] - 1].spec;
    }
    std::size_t size() const { return rows_.size(); }
    std::span<const OpRow<Spec>> rows() const { return rows_; }

private:
    std::span<const OpRow<Spec>> rows_;
    const OpTableSlots* slots_;
};

extern const InstructionTable<UnaryOpSpec> unary_op_table;
extern const InstructionTable<BinaryOpSpec> binary_op_table;
extern const InstructionTable<BranchOpSpec> branch_op_table;
extern const InstructionTable<StoreOpSpec> store_op_table;

} // namespace N64Vexil
