/*
 * Walks a display list in console memory ahead of drawing and works out where each overlay element
 * belongs. scan_task follows calls and branches, tracks segments, target width and viewports, and
 * gathers nearby rectangles into candidates. With two views it then merges candidates of the same
 * view into larger groups and places each group as a whole. The records keep drawing order and the
 * opening command words, because on_rect finds them again by a forward search.
 */
#include "gfx/hud_scan.h"

#include "runtime/guest_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zanth::hud {

namespace {

constexpr std::uint32_t last_address = 0x7F'FFFFu;

struct Box {
    float x0, x1, y0, y1;
};

// The mask aligns the address and wraps it into the first 8 MB, so a bad pointer in the list still
// reads inside that range.
std::uint32_t console_word(const std::uint8_t* rdram, std::uint32_t address) {
    return vexil::guest::read_u32(rdram, 0x8000'0000u | (address & 0x7F'FFFCu));
}

// The box of a fill (0xF6) or texture (0xE4) rectangle command.
Box rectangle_box(std::uint32_t w0, std::uint32_t w1) {
    return {static_cast<float>((w1 >> 12) & 0xFFF) / 4.0f, static_cast<float>((w0 >> 12) & 0xFFF) / 4.0f,
            static_cast<float>(w1 & 0xFFF) / 4.0f, static_cast<float>(w0 & 0xFFF) / 4.0f};
}

// The margins are the same as in on_rect, so both sides open a new group at the same rectangle.
bool touches(const Box& group, const Box& r) {
    return r.x1 >= group.x0 - 6 && r.x0 <= group.x1 + 6 && r.y1 >= group.y0 - 3 && r.y0 <= group.y1 + 3;
}

void grow(Box& group, const Box& r) {
    group.x0 = std::min(group.x0, r.x0);
    group.x1 = std::max(group.x1, r.x1);
    group.y0 = std::min(group.y0, r.y0);
    group.y1 = std::max(group.y1, r.y1);
}

// The words stay those of the first rectangle while the box grows; on_rect uses them as the key.
struct Candidate {
    std::uint32_t w0, w1;
    Box box;
};

// A box at 150-170 crosses; one at 150-161 does not, since a small overhang past the middle at 160
// is tolerated.
bool crosses_middle(const Box& b) {
    return b.x0 < 158 && b.x1 > 162;
}

// Two candidates of a two-view task that belong to one view's group.
bool same_group(const Box& k, const Box& l) {
    if (crosses_middle(k) || crosses_middle(l)) return false;
    // Boxes whose centres lie on different sides of the middle belong to different views, however
    // close they are.
    if (((k.x0 + k.x1) / 2 < 160) != ((l.x0 + l.x1) / 2 < 160)) return false;
    return l.x0 <= k.x1 + 8 && k.x0 <= l.x1 + 8 && l.y0 <= k.y1 + 8 && k.y0 <= l.y1 + 8;
}

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t k) {
    std::size_t root = k;
    while (parent[root] != root) root = parent[root];
    // Second pass points every entry on the path straight at the root, which keeps later lookups
    // short.
    while (parent[k] != root) {
        const std::size_t next = parent[k];
        parent[k] = root;
        k = next;
    }
    return root;
}

// One view's viewport: a view about half the screen wide and most of its height at either edge.
void note_viewport(const std::uint8_t* rdram, std::uint32_t address, bool& left_view, bool& right_view) {
    const std::uint32_t scale = console_word(rdram, address);
    const auto scale_x = static_cast<std::int16_t>(scale >> 16);
    const auto scale_y = static_cast<std::int16_t>(scale & 0xFFFF);
    // The third word of the viewport holds the horizontal centre in its upper half; scale and
    // centre are in quarter pixels.
    const auto translate_x = static_cast<std::int16_t>(console_word(rdram, address + 8) >> 16);
    const float half_width = static_cast<float>(std::abs(scale_x)) / 4.0f;
    const float height = 2.0f * static_cast<float>(std::abs(scale_y)) / 4.0f;
    const float centre = static_cast<float>(translate_x) / 4.0f;
    // Accepts widths from 150 to 170 and heights of at least 180. A horizontal scale of 320 gives
    // a half width of 80, so a centre of 80 is the left view and one of 240 the right.
    if (height < 180.0f || std::fabs(2.0f * half_width - 160.0f) > 10.0f) return;
    if (centre - half_width <= 10.0f) {
        left_view = true;
    } else if (centre + half_width >= 310.0f) {
        right_view = true;
    }
}

} // namespace

const char* anchor_name(std::uint8_t anchor) {
    switch (anchor) {
    case anchor_left:
        return "left";
    case anchor_right:
        return "right";
    default:
        return "centre";
    }
}

// On a 320 x 240 screen, boxes starting at 187.2 or lower down stay centred. Above that, a centre
// left of 106.7 goes left and one right of 213.3 goes right, so 20-60 at height 20 has centre 40
// and goes left.
std::uint8_t classify(float x0, float x1, float y0, float width, float height) {
    if (y0 >= height * 0.78f) return anchor_centre;
    const float c = (x0 + x1) / 2.0f;
    if (c < width / 3.0f) return anchor_left;
    if (c > width * 2.0f / 3.0f) return anchor_right;
    return anchor_centre;
}

// Each view spans 512 units, with its middle at 256. On a 320 screen, a box at 270-310 near the
// top becomes 110-150 within the right view, reaches past 120 and gets 512 + 512 = 1024. A box at
// 10-50 gets 0.
std::int32_t split_origin(float x0, float x1, float y0, float width, std::uint8_t& anchor) {
    const float half = width / 2.0f;
    anchor = anchor_centre;
    if (x0 < half - 2.0f && x1 > half + 2.0f) return -1;
    const bool right_view = (x0 + x1) / 2.0f >= half;
    std::int32_t origin = 256;
    // Three quarters of the width stands for the height, so 320 gives the same 187.2 limit as
    // classify; lower boxes keep their view's middle.
    if (y0 < width * 0.75f * 0.78f) {
        if (right_view) {
            x0 -= half;
            x1 -= half;
        }
        const float g = (x0 + x1) / 2.0f;
        // Both tests are needed: the box must start in the view's outer quarter and have its
        // centre in that half, so a wide box is not pulled to an edge.
        if (x0 < half * 0.25f && g < half * 0.5f) {
            anchor = anchor_left;
            origin = 0;
        } else if (x1 > half * 0.75f && g > half * 0.5f) {
            anchor = anchor_right;
            origin = 512;
        }
    }
    return right_view ? origin + 512 : origin;
}

std::int32_t origin_of(std::uint8_t anchor) {
    switch (anchor) {
    case anchor_left:
        return 0;
    case anchor_right:
        return 1024;
    default:
        return -1;
    }
}

bool scan_task(const std::uint8_t* rdram, std::uint32_t display_list, std::vector<ScanRecord>* records,
               bool& two_views) {
    // Segment bases start at zero and are filled as the list sets them; the low four bits of an
    // address's top byte choose one.
    std::array<std::uint32_t, 16> segments{};
    std::array<std::uint32_t, scan_max_depth> stack{};
    std::size_t depth = 0;
    std::uint32_t width = 320;
    bool projection = false, left_view = false, right_view = false, overlay = false;
    std::vector<Candidate> candidates;
    std::uint32_t a = display_list & 0xFF'FFFFu;
    // The command limit ends a list that loops, and the address limit one that leaves the 8 MB.
    for (std::uint32_t n = 0; n < scan_max_commands && a <= last_address; ++n) {
        const std::uint32_t w0 = console_word(rdram, a), w1 = console_word(rdram, a + 4);
        const std::uint32_t op = w0 >> 24;
        std::uint32_t next = a + 8;
        bool stop = false;
        switch (op) {
        case 0xDA:
            if ((w0 & 0x4) != 0) projection = true;
            break;
        case 0xDB:
            // Segment slots are four bytes apart, so an offset of 0x18 selects segment 6.
            if ((w0 & 0xFF'0000u) >> 16 == 6) segments[(w0 & 0x3C) / 4] = w1 & 0xFF'FFFFu;
            break;
        case 0xDC:
            if ((w0 & 0xFF) == 8 && width == 320) {
                // With segment 6 at 0x200000, the address 0x06001000 resolves to 0x201000 once the
                // top byte is masked off.
                note_viewport(rdram, (w1 + segments[(w1 >> 24) & 15]) & 0xFF'FFFFu, left_view, right_view);
            }
            break;
        case 0xDE:
            // A zero here is a call and saves the return address; otherwise it is a branch, and
            // the list jumped from is not resumed.
            if (((w0 >> 16) & 0xFF) == 0) {
                if (depth == scan_max_depth) {
                    // The break below leaves only the switch, so this flag is what ends the walk;
                    // what was gathered so far is still used.
                    stop = true;
                    break;
                }
                stack[depth++] = next;
            }
            next = (w1 + segments[(w1 >> 24) & 15]) & 0xFF'FFFFu;
            break;
        case 0xDF:
            if (depth == 0) {
                stop = true;
            } else {
                next = stack[--depth];
            }
            break;
        case 0xFF:
            // The command stores the width less one, so 0x13F means 320.
            width = (w0 & 0xFFF) + 1;
            break;
        case 0xE4:
        case 0xF6: {
            if (width > 320) break;
            const Box box = rectangle_box(w0, w1);
            if (box.x1 - box.x0 >= 0.85f * static_cast<float>(width)) {
                if (op == 0xE4) {
                    overlay = true;
                    // Later rectangles would stay unaligned anyway, so the walk can end here.
                    stop = true;
                }
                break;
            }
            if (records == nullptr || !projection || width != 320) break;
            // Compares with the latest candidate only, as on_rect keeps a single open group.
            if (!candidates.empty() && touches(candidates.back().box, box)) {
                grow(candidates.back().box, box);
            } else {
                candidates.push_back({w0, w1, box});
            }
            break;
        }
        default:
            break;
        }
        if (stop) break;
        a = next;
    }
    two_views = left_view && right_view;
    if (records == nullptr) return overlay;

    std::vector<std::size_t> parent(candidates.size());
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = k;
    if (two_views) {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            for (std::size_t l = k + 1; l < candidates.size(); ++l) {
                if (same_group(candidates[k].box, candidates[l].box)) {
                    // Joining roots makes grouping transitive: if A is near B and B near C, all
                    // three share one group even when A and C are far apart.
                    parent[find_root(parent, l)] = find_root(parent, k);
                }
            }
        }
    }
    std::vector<Box> group_box(candidates.size());
    std::vector<bool> seen(candidates.size(), false);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const std::size_t root = find_root(parent, k);
        if (!seen[root]) {
            // The first member sets the box; growing a zeroed box would wrongly stretch it to the
            // corner at 0,0.
            group_box[root] = candidates[k].box;
            seen[root] = true;
        } else {
            grow(group_box[root], candidates[k].box);
        }
    }
    records->clear();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        ScanRecord record{c.w0, c.w1, classify(c.box.x0, c.box.x1, c.box.y0, screen_width, screen_height), -1,
                          c.box.x0, c.box.x1};
        if (two_views) {
            const Box& g = group_box[find_root(parent, k)];
            // Uses the merged group's box, so every candidate in it gets the same origin, and
            // replaces the anchor set by classify.
            record.origin = split_origin(g.x0, g.x1, g.y0, screen_width, record.anchor);
            record.x0 = g.x0;
            record.x1 = g.x1;
        } else {
            record.origin = origin_of(record.anchor);
        }
        records->push_back(record);
    }
    return overlay;
}

} // namespace zanth::hud
