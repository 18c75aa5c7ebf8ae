/*
 * Walks a task's display lists once, collecting replacements for the commands that draw the
 * 320x240 picture's inset frame, and writes them back only when the walk has ended.
 * `apply_border_fill` builds a `BorderTask` per task; its `inspect` keeps the running state (image
 * width, current viewport half, tagged scissor) and hands each command to a handler that may
 * append to `edits_`. The writing waits because later draws decide whether a scissor keeps its
 * half, and both halves must be seen before the screen counts as split. The atomics at the top
 * gather the totals of all tasks for `crop_stats`.
 */
#include "gfx/border_fill.h"

#include "gfx/dl_walk.h"
#include "host/launch_options.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zanth::dledit {

namespace {

std::atomic<bool> g_fill{false};
std::atomic<bool> g_first_done{false};
std::atomic<std::uint64_t> g_border_tasks{0};
std::atomic<std::uint64_t> g_scissors{0};
std::atomic<std::uint64_t> g_fills{0};
std::atomic<std::uint64_t> g_bands{0};
std::atomic<std::uint64_t> g_clips{0};
std::atomic<std::uint64_t> g_halves{0};

// Corners are in quarter pixels: 0x500 is 1280, or 320 pixels, and 0x3C0 is 960, or 240 pixels. A
// scissor's lower right corner is exclusive.
constexpr std::uint32_t full_scissor_w0 = 0xED00'0000u;
constexpr std::uint32_t full_scissor_w1 = 0x0050'03C0u;
// A fill's lower right corner is inclusive, so it stops one pixel short of the scissor's: 0x4FC is
// 319 and 0x3BC is 239.
constexpr std::uint32_t full_fill_w0 = 0xF64F'C3BCu;
constexpr std::uint32_t narrow_width_minus_one = 319;

enum Half : std::uint8_t { no_half = 0, left_half = 1, right_half = 2 };

// The words that will replace the command at `address`. `half` matters only for a full-frame
// scissor that may still be narrowed to its half in `write`.
struct Edit {
    std::uint32_t address;
    std::uint32_t w0;
    std::uint32_t w1;
    Half half;
};

// A rectangle's corners in pixels, from the 12-bit quarter-pixel fields.
struct Rect {
    int ulx, uly, lrx, lry;
};

// Fractions are cut off: a field of 39 quarter pixels gives 9.
int pixels(std::uint32_t word, int shift) {
    return static_cast<int>(((word >> shift) & 0xFFF) >> 2) & 0x3FF;
}

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

// Takes exclusive right and bottom edges; 8, 8, 312, 232 passes, with a pixel or two of play on
// each side.
bool inset(const Rect& r) {
    return within(r.ulx, 7, 9) && within(r.uly, 7, 9) && within(r.lrx, 310, 313) && within(r.lry, 230, 233);
}

// The halves share the inset top and bottom and meet near x = 160: 8 to 160 is the left one, 160
// to 312 the right one.
Half half_of(const Rect& r) {
    if (!within(r.uly, 7, 9) || !within(r.lry, 230, 233)) return no_half;
    if (within(r.ulx, 7, 9) && within(r.lrx, 158, 162)) return left_half;
    if (within(r.ulx, 158, 162) && within(r.lrx, 310, 313)) return right_half;
    return no_half;
}

struct TaskCounts {
    std::uint64_t scissors = 0, fills = 0, bands = 0, clips = 0, halves = 0;
};

class BorderTask {
public:
    BorderTask(std::uint8_t* rdram, std::uint32_t display_list) : rdram_(rdram), walk_(rdram, display_list) {}

    void run() {
        DlCommand c;
        while (walk_.next(c)) inspect(c);
        drop_untested_tag();
        // Without an inset or half frame the lists stay untouched, even if bands or clip ratios
        // were collected on the way.
        if (counts_.scissors == 0 && counts_.halves == 0) return;
        write();
        publish();
    }

private:
    void inspect(const DlCommand& c) {
        const std::uint8_t op = c.opcode();
        if (op == 0xFF) width_minus_one_ = c.w0 & 0xFFF;
        if (op >= 0x05 && op <= 0x07) triangle_ = true;
        // The tag is tracked before the width test below, so draws and scissors for images of
        // other widths settle it too. For a new scissor the old tag must be settled first, because
        // `scissor` points `pending_` at its own edit.
        if ((op >= 0x05 && op <= 0x07) || op == 0xE4 || op == 0xE5 || op == 0xF6) drop_tag_drawn_outside();
        if (op == 0xED) drop_untested_tag();
        // The width is 0 until the first colour image command, so nothing before that is edited.
        if (width_minus_one_ != narrow_width_minus_one) return;
        switch (op) {
        case 0xDB: clip_ratio(c); break;
        case 0xDC:
            if ((c.w0 & 0xFF) == 8) viewport(c);
            break;
        case 0xE4: texture_rectangle(c); break;
        case 0xED: scissor(c); break;
        case 0xF6: fill_rectangle(c); break;
        default: break;
        }
    }

    // A tagged scissor that no triangle followed before the next scissor draws nothing of its half.
    void drop_untested_tag() {
        if (pending_ >= 0 && !triangle_) edits_[static_cast<std::size_t>(pending_)].half = no_half;
        // A tag that a triangle did follow stays in its edit; only the tracking ends.
        pending_ = -1;
    }

    // A half's exact scissor would also cut what is drawn after its viewport was left (the game's
    // overlay under the full viewport again) while the scissor still holds: the tag goes.
    void drop_tag_drawn_outside() {
        if (pending_ >= 0 && edits_[static_cast<std::size_t>(pending_)].half != current_half_) {
            edits_[static_cast<std::size_t>(pending_)].half = no_half;
            pending_ = -1;
        }
    }

    // Doubles a clip ratio of 1 to 2, or of -1 (0xFFFF) to -2 (0xFFFE). The mask ignores bit 3 of
    // the offset, so 0x04 and 0x0C share the first case, 0x14 and 0x1C the second.
    void clip_ratio(const DlCommand& c) {
        if (((c.w0 >> 16) & 0xFF) != 4) return;
        const std::uint32_t offset = c.w0 & 0xFFF7;
        if (offset == 0x04 && c.w1 == 1) {
            edits_.push_back({c.address, c.w0, 2, no_half});
        } else if (offset == 0x14 && c.w1 == 0xFFFF) {
            edits_.push_back({c.address, c.w0, 0xFFFE, no_half});
        } else {
            return;
        }
        ++counts_.clips;
    }

    // Finds which half of a split screen the viewport covers, in quarter pixels. Scale 304 around
    // 336 spans 32 to 640, which is 152 pixels wide and starts below 44: the left half. The same
    // scale around 944 ends at 1248: the right half. A viewport that fits neither leaves
    // `no_half`, so later scissors go untagged.
    void viewport(const DlCommand& c) {
        current_half_ = no_half;
        const std::uint32_t at = walk_.resolve(c.w1);
        const std::uint32_t scales = console_word(rdram_, at);
        // A mirrored viewport has a negative scale; only its extent counts here.
        const int scale_x = std::abs(static_cast<int>(static_cast<std::int16_t>(scales >> 16)));
        const int scale_y = std::abs(static_cast<int>(static_cast<std::int16_t>(scales)));
        const int translate_x = console_half(rdram_, at + 8);
        const int left = translate_x - scale_x;
        const int right = translate_x + scale_x;
        // The width may differ from 160 pixels by 10, and the half-height must be at least 90
        // pixels, which keeps small viewports out.
        if (std::abs(right / 4 - left / 4 - 160) > 10 || scale_y < 360) return;
        if (left < 44) {
            current_half_ = left_half;
            left_seen_ = true;
        } else if (right >= 1240) {
            current_half_ = right_half;
            right_seen_ = true;
        }
    }

    // Rectangle commands hold the lower right corner in the first word and the upper left in the
    // second, the reverse of a scissor. Strips up to 2 pixels thick along a picture edge become a
    // sync, which draws nothing and keeps the list's length.
    void texture_rectangle(const DlCommand& c) {
        const Rect r{pixels(c.w1, 12), pixels(c.w1, 0), pixels(c.w0, 12), pixels(c.w0, 0)};
        const bool wide_band = r.lrx >= 320 && r.ulx == 0 && r.lry - r.uly <= 2 && (r.uly == 0 || r.uly >= 238);
        const bool tall_band = r.lry >= 240 && r.uly == 0 && r.lrx - r.ulx <= 2 && (r.ulx == 0 || r.ulx >= 318);
        if (!wide_band && !tall_band) return;
        edits_.push_back({c.address, pipe_sync, 0, no_half});
        ++counts_.bands;
    }

    void scissor(const DlCommand& c) {
        if (c.w1 > 0xFF'FFFF) return; // interlaced
        const Rect r{pixels(c.w0, 12), pixels(c.w0, 0), pixels(c.w1, 12), pixels(c.w1, 0)};
        if (inset(r)) {
            // The scissor opens to the whole frame for now; the tag lets `write` narrow it once
            // the screen proves to be split.
            edits_.push_back({c.address, full_scissor_w0, full_scissor_w1, current_half_});
            ++counts_.scissors;
            if (current_half_ != no_half) {
                pending_ = static_cast<int>(edits_.size() - 1);
                triangle_ = false;
            }
            return;
        }
        const Half half = half_of(r);
        if (half == left_half) {
            // Keeps the inner edge and moves the outer ones to the frame: 8, 8, 160, 232 becomes
            // 0, 0, 160, 240. The right half below does the same with its left edge.
            edits_.push_back({c.address, full_scissor_w0, (c.w1 & 0xFF'F000) | 0x3C0, no_half});
        } else if (half == right_half) {
            edits_.push_back({c.address, (c.w0 & 0xFF'F000) | full_scissor_w0, full_scissor_w1, no_half});
        } else {
            return;
        }
        ++counts_.halves;
    }

    void fill_rectangle(const DlCommand& c) {
        const Rect inclusive{pixels(c.w1, 12), pixels(c.w1, 0), pixels(c.w0, 12), pixels(c.w0, 0)};
        // The inclusive corner is made exclusive so that the same tests serve fills and scissors:
        // 311 becomes 312.
        const Rect r{inclusive.ulx, inclusive.uly, inclusive.lrx + 1, inclusive.lry + 1};
        if (inset(r)) {
            edits_.push_back({c.address, full_fill_w0, 0, no_half});
            ++counts_.fills;
            return;
        }
        const Half half = half_of(r);
        if (half == left_half) {
            edits_.push_back({c.address, (c.w0 & ~0xFFFu) | 0x3BC, 0, no_half});
            ++counts_.halves;
        } else if (half == right_half) {
            edits_.push_back({c.address, full_fill_w0, c.w1 & 0xFF'F000, no_half});
            ++counts_.halves;
        } else if (inclusive.lrx >= 319 && inclusive.ulx == 0 &&
                   ((inclusive.uly == 0 && within(inclusive.lry, 7, 9)) ||
                    (within(inclusive.uly, 230, 232) && inclusive.lry >= 239))) {
            // A full-width strip over the top or bottom margin, such as rows 0 to 7 or 232 to 239,
            // would cover the picture that now reaches there.
            edits_.push_back({c.address, pipe_sync, 0, no_half});
            ++counts_.bands;
        }
    }

    void write() {
        // One half alone is not a split screen; its scissors then keep the full frame.
        const bool split_screen = left_seen_ && right_seen_;
        for (Edit& edit : edits_) {
            if (split_screen && edit.half != no_half) {
                // The halves meet at 0x280, which is 640 quarter pixels or x = 160.
                edit.w0 = edit.half == left_half ? 0xED00'0000u : 0xED28'0000u;
                edit.w1 = edit.half == left_half ? 0x0028'03C0u : full_scissor_w1;
                // The edit was counted as an inset scissor when collected, so it moves to the
                // halves instead of counting twice.
                --counts_.scissors;
                ++counts_.halves;
            }
            write_command(rdram_, edit.address, edit.w0, edit.w1);
        }
    }

    // Must follow `write`, which still shifts counts between scissors and halves.
    void publish() const {
        g_border_tasks.fetch_add(1);
        g_scissors.fetch_add(counts_.scissors);
        g_fills.fetch_add(counts_.fills);
        g_bands.fetch_add(counts_.bands);
        g_clips.fetch_add(counts_.clips);
        g_halves.fetch_add(counts_.halves);
        // The exchange lets exactly one task print, even if several finish together.
        if (g_first_done.exchange(true)) return;
        std::printf("[zanth] border fill: first task filled (%llu inset scissors, %llu inset fills, %llu black "
                    "bands)\n",
                    static_cast<unsigned long long>(counts_.scissors),
                    static_cast<unsigned long long>(counts_.fills), static_cast<unsigned long long>(counts_.bands));
        std::fflush(stdout);
    }

    std::uint8_t* rdram_;
    DlWalk walk_;
    std::vector<Edit> edits_;
    TaskCounts counts_;
    // Holds across commands until the next colour image.
    std::uint32_t width_minus_one_ = 0;
    bool left_seen_ = false;
    bool right_seen_ = false;
    Half current_half_ = no_half;
    // Index in `edits_` of the tagged scissor still in force, or -1. An index survives the
    // vector's growth, where a pointer would not.
    int pending_ = -1;
    // Whether a triangle came since that scissor.
    bool triangle_ = false;
};

unsigned long long value(const std::atomic<std::uint64_t>& counter) {
    return static_cast<unsigned long long>(counter.load());
}

} // namespace

void set_border_fill(bool fill) {
    // The exchange yields the old value in the same step, so setting the same value again logs
    // nothing.
    const bool before = g_fill.exchange(fill);
    if (before != fill && launch_options().verbose) {
        std::printf("[zanth] border: %s\n", fill ? "fill" : "original");
        std::fflush(stdout);
    }
}

bool border_is_fill() {
    return g_fill.load();
}

void apply_border_fill(std::uint8_t* rdram, std::uint32_t display_list) {
    if (rdram == nullptr || !g_fill.load()) return;
    BorderTask(rdram, display_list).run();
}

std::string crop_stats() {
    // Fits at the largest values: 81 characters of labels, one digit and six counters of 20 digits
    // make 202.
    char text[260];
    std::snprintf(
        text, sizeof text,
        "crop=%d crop_tasks=%llu crop_scissors=%llu crop_fills=%llu crop_bands=%llu crop_clips=%llu "
        "crop_halves=%llu",
        border_is_fill() ? 1 : 0, value(g_border_tasks), value(g_scissors), value(g_fills), value(g_bands),
        value(g_clips), value(g_halves));
    return text;
}

} // namespace zanth::dledit
