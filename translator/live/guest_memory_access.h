// Guest memory as generated code reaches it: the address of an access, and loads and stores with the
// byte-order rules of guest memory (host-order words, bytes at the address XOR 3, halves at the address
// XOR 2, a doubleword as its two words high first), aligned and unaligned (left and right).
#pragma once

#include "translator/live/operand_location.h"
#include "translator/operations.h"

#include <cstdint>

#include <asmjit/x86.h>

namespace N64Vexil::live {

// address = (base + offset) XOR flip, taken as 32 bits and sign-extended. Whatever the registers hold,
// the access lies within the 4 GiB around the memory register, which is the guest memory reservation.
// `offset` is a 32-bit immediate or a 32-bit register.
void emit_guest_address(x86::Assembler& as, const x86::Gp& address, const Location& base,
                        const asmjit::Operand& offset, uint32_t flip);

// The XOR that an access of this load's width applies to its address.
uint32_t address_flip(BinaryOperation load);
uint32_t address_flip(StoreKind store);

// value = the load at `address` (load_d, load_w, load_wu, load_h, load_hu, load_b, load_bu), extended to
// 64 bits (or, for a doubleword, with its two words swapped into place).
void emit_aligned_load(x86::Assembler& as, BinaryOperation load, const x86::Gp& value,
                       const x86::Gp& address);

// The unaligned loads (load_wl, load_wr, load_dl, load_dr): the loaded bytes replace those of the general
// register at `output`, which keeps its other bytes. Uses rcx, rdx, rsi and rdi; `address` changes.
void emit_unaligned_load(x86::Assembler& as, BinaryOperation load, const x86::Mem& output,
                         const x86::Gp& address);

// The aligned stores of `value`; a doubleword store changes `value`.
void emit_aligned_store(x86::Assembler& as, StoreKind store, const x86::Gp& value, const x86::Gp& address);

// The unaligned stores (store_wl, store_wr, store_dl, store_dr) of `value`: only the bytes the
// instruction names change. Uses rcx, rdx and rsi; `value` and `address` change.
void emit_unaligned_store(x86::Assembler& as, StoreKind store, const x86::Gp& value, const x86::Gp& address);

} // namespace N64Vexil::live
