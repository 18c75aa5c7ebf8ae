#include "gfx/edge_fix.h"

#include "gfx/dl_walk.h"
#include "host/launch_options.h"

namespace zanth::dledit {

std::atomic<std::uint64_t> edge_fix_count{0};
std::atomic<std::uint64_t> ring_clear_count{0};

namespace {

constexpr std::uint32_t two_cycle_w0 = 0xE300'0A01u;
constexpr std::uint32_t two_cycle_w1 = 0x10'0000u;
// The last colour image command that still has three commands after it inside the 8 MiB.
constexpr std::uint32_t last_clear_address = 0x7F'FFE0u;

// Scissors one pixel short of 320 x 240 and 640 x 480, and the whole images.
std::uint32_t widened(std::uint32_t w1) {
    if (w1 == 0x4F'C3BCu) return 0x50'03C0u;
    if (w1 == 0x9F'C77Cu) return 0xA0'0780u;
    return w1;
}

class EdgeTask {
public:
    EdgeTask(std::uint8_t* rdram, std::uint32_t display_list) : rdram_(rdram), walk_(rdram, display_list) {}

    void run() {
        for (DlCommand c; walk_.next(c);) {
            switch (c.opcode()) {
            case 0xED:
                if (c.w0 == 0xED00'0000u) scissor(c);
                break;
            case 0xFE: depth_ = c.w1 & address_mask; break;
            case 0xF6:
                if (depth_ != 0 && colour_ == depth_) depth_cleared_ = true;
                break;
            case 0xFF: colour_image(c); break;
            default: break;
            }
        }
    }

private:
    void scissor(const DlCommand& c) {
        const std::uint32_t w1 = widened(c.w1);
        if (w1 != c.w1) {
            write_command(rdram_, c.address, c.w0, w1);
            edge_fix_count.fetch_add(1);
        }
        full_scissor_ = w1;
    }

    void colour_image(const DlCommand& c) {
        colour_ = c.w1 & address_mask;
        const bool target = depth_ == 0 || colour_ != depth_;
        if (!target) return;
        const std::uint32_t width_minus_one = c.w0 & 0xFFF;
        const std::uint32_t right = (full_scissor_ >> 12) & 0xFFF;
        const std::uint32_t bottom = full_scissor_ & 0xFFF;
        // A scissor less than a pixel wide or tall leaves no area to clear (and its corner less one
        // pixel would run into the fill command's opcode).
        if ((width_minus_one == 639 || width_minus_one == 319) && c.address <= last_clear_address &&
            depth_cleared_ && right >= 4 && bottom >= 4 && clear_slot(c.address)) {
            write_command(rdram_, c.address + 8, 0xF700'0000u, 0x0001'0001u);
            write_command(rdram_, c.address + 16, 0xF600'0000u | (right - 4) << 12 | (bottom - 4), 0);
            write_command(rdram_, c.address + 24, two_cycle_w0, two_cycle_w1);
            ring_clear_count.fetch_add(1);
        }
        depth_cleared_ = false;
    }

    // The game's sync, two-cycle mode, sync after a colour image: the room the black clear takes.
    bool clear_slot(std::uint32_t address) const {
        return console_word(rdram_, address + 8) == pipe_sync && console_word(rdram_, address + 16) == two_cycle_w0 &&
               console_word(rdram_, address + 20) == two_cycle_w1 && console_word(rdram_, address + 24) == pipe_sync;
    }

    std::uint8_t* rdram_;
    DlWalk walk_;
    std::uint32_t depth_ = 0;
    std::uint32_t colour_ = 0;
    std::uint32_t full_scissor_ = 0;
    bool depth_cleared_ = false;
};

} // namespace

void apply_edge_fix(std::uint8_t* rdram, std::uint32_t display_list) {
    if (rdram == nullptr || !launch_options().edge_fix) return;
    EdgeTask(rdram, display_list).run();
}

} // namespace zanth::dledit
