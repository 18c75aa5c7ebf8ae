/*
 * Emits the host instructions for guest loads and stores. A caller first has emit_guest_address
 * build the address, with the flip that address_flip gives for the access, and then hands that
 * register to a load or store emitter. The unaligned forms share three steps: fetch the aligned
 * unit around the address, build a mask of the bytes that change, and merge. These steps pass data
 * through rcx, rdx and rsi, so the caller's value and address must live in other registers.
 */
#include "translator/live/guest_memory_access.h"

namespace N64Vexil::live {

namespace {

using B = BinaryOperation;
using S = StoreKind;

// The index is the full 64-bit register, so it must already be sign-extended: guest address
// 0x80000000 counts as -2^31 and reaches below the memory register.
x86::Mem at(const x86::Gp& address, uint32_t bytes) {
    return x86::ptr(memory_register, address.r64(), 0, 0, bytes);
}

// Loads the aligned word (sign-extended) or doubleword around `address` into rdx and leaves in ecx the
// shift of an unaligned access: 8 x the byte offset (left) or 8 x (last byte - offset) (right).
void unaligned_setup(x86::Assembler& as, const x86::Gp& address, bool doubleword, bool left) {
    const int32_t last = doubleword ? 7 : 3;
    as.mov(x86::ecx, address.r32());
    as.and_(x86::ecx, last);
    // For an offset from 0 to `last`, XOR with `last` equals last - offset. At offset 1 in a word,
    // a left access shifts by 8 and a right one by (3 - 1) x 8 = 16.
    if (!left) as.xor_(x86::ecx, last);
    as.shl(x86::ecx, 3);
    // The mask is -4 or -8, whose sign extension leaves the upper address bits alone. The byte
    // offset has to be taken before this step clears it.
    as.and_(address.r64(), -(last + 1));
    if (doubleword) {
        as.mov(x86::rdx, at(address, 8));
        // Memory holds the high word first, so a little-endian load leaves it in the low half; the
        // rotation swaps the halves.
        as.rol(x86::rdx, 32);
    } else {
        as.movsxd(x86::rdx, at(address, 4));
    }
}

// rsi = all ones of the width, shifted left or right by cl (a word's mask sign-extended when `extend`).
void unaligned_mask(x86::Assembler& as, bool doubleword, bool shift_left, bool extend) {
    if (doubleword) {
        as.mov(x86::rsi, -1);
        if (shift_left)
            as.shl(x86::rsi, x86::cl);
        else
            as.shr(x86::rsi, x86::cl);
        return;
    }
    // A word's mask is shifted in the 32-bit register, so that a right shift brings in zeros
    // rather than ones from an upper half.
    as.mov(x86::esi, -1);
    if (shift_left)
        as.shl(x86::esi, x86::cl);
    else
        as.shr(x86::esi, x86::cl);
    // With the sign extended, a mask that includes bit 31 also replaces the upper half of the
    // guest register, while one without it keeps that half.
    if (extend) as.movsxd(x86::rsi, x86::esi);
}

// merged = old ^ ((old ^ merged) & mask): the masked bytes from `merged`, the others from `old`.
void merge(x86::Assembler& as, const x86::Gp& merged, const x86::Gp& old, const x86::Gp& mask) {
    // Works in place, without a further register, and leaves `old` and `mask` as they were.
    as.xor_(merged, old);
    as.and_(merged, mask);
    as.xor_(merged, old);
}

} // namespace

void emit_guest_address(x86::Assembler& as, const x86::Gp& address, const Location& base,
                        const asmjit::Operand& offset, uint32_t flip) {
    // The sum wraps at 32 bits, and the sign extension must come last because 32-bit instructions
    // clear the upper half. `offset` must not be held in `address`, which this load overwrites.
    load(as, address, base, 4);
    as.emit(x86::Inst::kIdAdd, address.r32(), offset);
    if (flip != 0) as.xor_(address.r32(), flip);
    as.movsxd(address.r64(), address.r32());
}

// A halfword at offset 0 is read at 0 XOR 2 = 2, the upper half of the host-order word. Unaligned
// loads get 0, since unaligned_setup needs the true byte offset.
uint32_t address_flip(BinaryOperation load) {
    switch (load) {
    case B::load_h:
    case B::load_hu:
        return 2;
    case B::load_b:
    case B::load_bu:
        return 3;
    default:
        return 0;
    }
}

uint32_t address_flip(StoreKind store) {
    switch (store) {
    case S::store_h:
        return 2;
    case S::store_b:
        return 3;
    default:
        return 0;
    }
}

void emit_aligned_load(x86::Assembler& as, BinaryOperation load, const x86::Gp& value,
                       const x86::Gp& address) {
    switch (load) {
    case B::load_d:
        as.mov(value.r64(), at(address, 8));
        as.rol(value.r64(), 32);
        return;
    case B::load_w:
        as.movsxd(value.r64(), at(address, 4));
        return;
    // Writing a 32-bit register clears its upper half, which gives the zero extension here and in
    // the movzx cases.
    case B::load_wu:
        as.mov(value.r32(), at(address, 4));
        return;
    case B::load_h:
        as.movsx(value.r64(), at(address, 2));
        return;
    case B::load_hu:
        as.movzx(value.r32(), at(address, 2));
        return;
    case B::load_b:
        as.movsx(value.r64(), at(address, 1));
        return;
    case B::load_bu:
        as.movzx(value.r32(), at(address, 1));
        return;
    default:
        return;
    }
}

// Example: load_wl at offset 1 of the word 0x11223344 into a register ending in 0xAABBCCDD shifts
// by 8, giving 0x22334400; under the mask 0xFFFFFF00 the result ends in 0x223344DD. load_wr at the
// same place shifts by 16 and gives 0xAABB1122.
void emit_unaligned_load(x86::Assembler& as, BinaryOperation load, const x86::Mem& output,
                         const x86::Gp& address) {
    const bool doubleword = load == B::load_dl || load == B::load_dr;
    const bool left = load == B::load_wl || load == B::load_dl;
    unaligned_setup(as, address, doubleword, left);
    unaligned_mask(as, doubleword, left, true);
    if (left) {
        as.shl(x86::rdx, x86::cl);
        // The 64-bit shift pushed old bits past bit 31, so the upper half is made again from the
        // new sign bit.
        if (!doubleword) as.movsxd(x86::rdx, x86::edx);
    } else {
        as.shr(x86::rdx, x86::cl);
    }
    // The operand may carry another size; the merge needs the whole 64-bit register.
    x86::Mem out = output;
    out.setSize(8);
    as.mov(x86::rdi, out);
    merge(as, x86::rdx, x86::rdi, x86::rsi);
    as.mov(out, x86::rdx);
}

void emit_aligned_store(x86::Assembler& as, StoreKind store, const x86::Gp& value, const x86::Gp& address) {
    switch (store) {
    case S::store_d:
    case S::store_dc1:
        as.rol(value.r64(), 32);
        as.mov(at(address, 8), value.r64());
        return;
    case S::store_w:
    case S::store_wc1:
        as.mov(at(address, 4), value.r32());
        return;
    case S::store_h:
        as.mov(at(address, 2), value.r16());
        return;
    case S::store_b:
        as.mov(at(address, 1), value.r8());
        return;
    default:
        return;
    }
}

// Example: store_wl at offset 1 of 0xAABBCCDD over the word 0x11223344 shifts the value to
// 0x00AABBCC; with the mask 0x00FFFFFF, 0x11AABBCC is written back. The whole aligned unit is read
// and rewritten, not just the changed bytes.
void emit_unaligned_store(x86::Assembler& as, StoreKind store, const x86::Gp& value, const x86::Gp& address) {
    const bool doubleword = store == S::store_dl || store == S::store_dr;
    const bool left = store == S::store_wl || store == S::store_dl;
    unaligned_setup(as, address, doubleword, left);
    // A left store writes the value's high bytes from the address to the end of the word: value and mask
    // move right; a right store moves them left.
    unaligned_mask(as, doubleword, !left, false);
    if (left)
        as.shr(value.r64(), x86::cl);
    else
        as.shl(value.r64(), x86::cl);
    // A word's value is shifted at 64 bits, so bits from its upper half can slip into the low
    // word; the mask drops them here.
    merge(as, value.r64(), x86::rdx, x86::rsi);
    if (doubleword) {
        // Undoes the word swap of unaligned_setup before the doubleword goes back.
        as.rol(value.r64(), 32);
        as.mov(at(address, 8), value.r64());
    } else {
        as.mov(at(address, 4), value.r32());
    }
}

} // namespace N64Vexil::live
