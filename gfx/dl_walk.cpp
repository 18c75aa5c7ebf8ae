/*
 * Reads a display list lazily, one eight-byte command per step, and works out where the next one
 * lies before handing the current one over. A caller may therefore rewrite the command it holds
 * without changing the path, while edits to commands further on are seen when the walk reaches
 * them.
 */
#include "gfx/dl_walk.h"

#include "runtime/guest_memory.h"

namespace zanth::dledit {

namespace {

constexpr std::uint32_t kseg0 = 0x8000'0000u;
constexpr std::uint32_t word_mask = 0x7F'FFFCu;
constexpr std::uint32_t half_mask = 0x7F'FFFEu;

constexpr std::uint8_t op_moveword = 0xDB;
constexpr std::uint8_t op_display_list = 0xDE;
constexpr std::uint8_t op_end = 0xDF;
constexpr std::uint32_t moveword_segment = 6;

} // namespace

std::uint32_t console_word(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_u32(rdram, kseg0 | (address & word_mask));
}

std::int16_t console_half(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_s16(rdram, kseg0 | (address & half_mask));
}

void write_command(std::uint8_t* rdram, std::uint32_t address, std::uint32_t w0, std::uint32_t w1) {
    vexil::guest::write_u32(rdram, kseg0 | (address & word_mask), w0);
    vexil::guest::write_u32(rdram, kseg0 | ((address + 4) & word_mask), w1);
}

DlWalk::DlWalk(const std::uint8_t* rdram, std::uint32_t display_list)
    : rdram_(rdram), pointer_(display_list & address_mask) {}

std::uint32_t DlWalk::resolve(std::uint32_t segmented) const {
    // The segment number stays in the sum's top byte until the mask drops it: with segment 6 at
    // 0x200000, 0x06001000 becomes 0x201000.
    return (segmented + segments_[(segmented >> 24) & 0xF]) & address_mask;
}

bool DlWalk::next(DlCommand& out) {
    if (over_ || read_ >= max_commands || pointer_ > last_address) return false;
    ++read_;
    out.address = pointer_;
    out.w0 = console_word(rdram_, pointer_);
    out.w1 = console_word(rdram_, pointer_ + 4);
    pointer_ += 8;
    switch (out.opcode()) {
    case op_moveword:
        // The low bits of w0 are a byte offset into the table, so 0x18 selects entry 6.
        if (((out.w0 >> 16) & 0xFF) == moveword_segment) segments_[(out.w0 & 0x3C) / 4] = out.w1 & address_mask;
        break;
    case op_display_list:
        // Any other value is a branch: no return address is kept, so the target's end returns to
        // the branching list's caller.
        if (((out.w0 >> 16) & 0xFF) == 0) {
            if (depth_ >= max_returns) {
                over_ = true;
                return false;
            }
            // The pointer has already moved on, so the return lands just after the call.
            returns_[depth_++] = pointer_;
        }
        pointer_ = resolve(out.w1);
        break;
    case op_end:
        // The final end command is still handed out; the following call to next returns false.
        if (depth_ == 0)
            over_ = true;
        else
            pointer_ = returns_[--depth_];
        break;
    default:
        break;
    }
    return true;
}

} // namespace zanth::dledit
