// The display-list edits (border fill and crop, fog, edge fix) over one table of synthetic F3DEX2 tasks
// assembled into the kit's guest memory: each row's commands after the edit, with their meaning checked
// by a Python encoder of its own, and what the edit's counters added.
#include "gfx/border_fill.h"
#include "gfx/edge_fix.h"
#include "gfx/fog_edit.h"
#include "host/launch_options.h"
#include "tests/firstrun/run_tool.h"
#include "tests/gfx/display_list_edit_defaults.h"
#include "tests/gfx/kit/display_list_kit.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace dl_edits_test {

using dl_kit::Assembler;

// Addresses here are plain offsets into guest memory; where the kit's word accessors or the edits
// want a game address, 0x8000'0000 is or-ed in. Called lists sit at 0x2000 and above, clear of the
// task's own commands.
constexpr std::uint32_t task_list = 0x1000;
// Room for viewports of 16 bytes each: rows that need several put them at +0, +16 and +32.
constexpr std::uint32_t viewports = 0x9000;

// The "key=value" fields of a statistics text, up to its "last:" part.
std::map<std::string, long long> fields(const std::string& text) {
    // A token without '=' is skipped, and a value that doesn't start with a number counts as 0.
    // "crop=1 crop_tasks=2 last: r=0.0" gives crop 1 and crop_tasks 2.
    std::map<std::string, long long> out;
    std::istringstream in(text);
    // Stopping at "last:" keeps the description of the latest task out of the map: its values
    // aren't running counts, so a difference before and after an edit would mean nothing.
    for (std::string token; in >> token && token != "last:";) {
        const std::size_t equals = token.find('=');
        if (equals != std::string::npos) out[token.substr(0, equals)] = std::atoll(token.c_str() + equals + 1);
    }
    return out;
}

// Packs a point as two 12-bit fields in quarter pixels, x above y: (320, 240) gives 1280 and 960,
// so 0x500 << 12 | 0x3C0 = 0x5003C0. Nothing is masked, so a coordinate of 1024 or more would
// spill into the field above it.
std::uint32_t corner(std::uint32_t x, std::uint32_t y) {
    return (x * 4) << 12 | y * 4;
}

// Commands in pixels, as the game writes them.
void scissor(Assembler& a, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry,
             std::uint32_t mode = 0) {
    // A scissor carries its upper left corner in the first word and its lower right in the second,
    // the reverse of the fill and the texture rectangle below. The mode sits above the second
    // corner, at bit 24.
    a.raw(0xED00'0000u | corner(ulx, uly), mode << 24 | corner(lrx, lry));
}
// The lower right corner of a fill is inclusive, that of a scissor exclusive: a full 320 by 240
// screen is a fill to 319, 239 but a scissor to 320, 240.
void fill(Assembler& a, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    a.raw(0xF600'0000u | corner(lrx, lry), corner(ulx, uly));
}
// Takes three commands, 24 bytes: the rectangle, then two that carry the texture start (0, 0) and
// the steps, 0x0400 being 1.0 in s5.10. An address noted before the call is that of the rectangle
// itself.
void texrect(Assembler& a, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    a.raw(0xE400'0000u | corner(lrx, lry), corner(ulx, uly)).raw(0xE100'0000u, 0).raw(0xF100'0000u, 0x0400'0400);
}
// Sets a 16-bit RGBA colour image. The command stores the width less one, so 320 goes in as 0x13F.
void image(Assembler& a, std::uint32_t width, std::uint32_t address) {
    a.raw(0xFF10'0000u | (width - 1), address);
}

// A command the row checks after the edit: the words it must hold and what they mean.
struct Word {
    // The meaning is also input for the Python encoder, which must arrive at the same w0 and w1
    // from it, so its wording has to keep to the forms the encoder reads, such as "scissor 0 0 320
    // 240".
    std::uint32_t w0, w1;
    const char* meaning;
};

// Picks both the pass a row runs and the statistics it is measured by, through apply() and stats()
// of the fixture.
enum class Edit { border, fog, edge };

// One case of the table. run_rows() calls build, then setup, then the edit, and compares the
// memory and the counters with expected and added.
struct Row {
    const char* name;
    Edit edit;
    // Assembles the task at task_list; returns the addresses of the commands to check, in order.
    std::function<std::vector<std::uint32_t>(Assembler&, hook_kit::GuestMemory&)> build;
    // Matched by position with the addresses build returns, so the two must have the same length.
    std::vector<Word> expected;
    // What the edit adds to its counters. A counter left out must not move, so an empty map states
    // that the edit counted nothing.
    std::map<std::string, long long> added;
    // Settings the row runs with.
    std::function<void()> setup = [] {};
};

// A viewport of scale and translation x in quarter pixels, 240 lines tall.
void viewport(hook_kit::GuestMemory& memory, std::uint32_t address, std::int16_t scale_x, std::int16_t translate_x) {
    memory.set_word(0x8000'0000u | address, static_cast<std::uint16_t>(scale_x) << 16 | 480);
    memory.set_word(0x8000'0000u | (address + 4), 0x01FF'0000);
    memory.set_word(0x8000'0000u | (address + 8), static_cast<std::uint32_t>(static_cast<std::uint16_t>(translate_x)) << 16 | 480);
    memory.set_word(0x8000'0000u | (address + 12), 0x01FF'0000);
}
void move_viewport(Assembler& a, std::uint32_t address) {
    // Loads the 16 bytes at the address as the viewport. The address may be segmented, as in the
    // row that reaches the viewports through segment 3.
    a.raw(0xDC08'0008u, address);
}

// Both halves of a two-player frame under inset scissors, then the full viewport again and `after`
// drawn while the right half's scissor still holds. Returns the two scissors' addresses.
std::vector<std::uint32_t> split_then(Assembler& a, hook_kit::GuestMemory& memory,
                                      const std::function<void(Assembler&)>& after) {
    // The three viewports are the left half (0 to 160), the right half (160 to 320) and the full
    // width (0 to 320).
    viewport(memory, viewports, 320, 320);
    viewport(memory, viewports + 16, 320, 960);
    viewport(memory, viewports + 32, 640, 640);
    std::vector<std::uint32_t> at;
    image(a, 320, 0x10'0000);
    move_viewport(a, viewports);
    // The comma makes the order certain: here() is read before the command is written, so the
    // noted address is the command's own. The rows below rely on the same form.
    at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
    a.tri1();
    move_viewport(a, viewports + 16);
    at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
    a.tri1();
    // No scissor follows the full viewport, so what `after` draws still falls under the second
    // inset scissor. Cutting that scissor to the right half would cut this drawing too.
    move_viewport(a, viewports + 32);
    after(a);
    a.end();
    return at;
}

std::vector<Row> border_rows() {
    // The left scissor has drawing under the left viewport alone and becomes that half, 0 to 160.
    // The right one also covers drawing under the full viewport, so it opens to the whole width
    // rather than to 160 to 320.
    const std::vector<Word> left_exact_right_whole = {{0xED00'0000, 0x0028'03C0, "scissor 0 0 160 240"},
                                                      {0xED00'0000, 0x0050'03C0, "scissor 0 0 320 240"}};
    // The left scissor counts as a half, the right one as a whole-screen scissor, and both belong
    // to one task.
    const std::map<std::string, long long> one_of_each = {
        {"crop_tasks", 1}, {"crop_scissors", 1}, {"crop_halves", 1}};
    return {
        {"inset scissor, inset fill, bands and clip ratios on a 320-wide image", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory&) {
             std::vector<std::uint32_t> at;
             // The image's width decides whether the task is edited at all: the 640-wide row
             // further down holds the same scissor and fill and stays as it is.
             image(a, 320, 0x10'0000);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             at.push_back(a.here()), fill(a, 8, 8, 311, 231);
             // The band at the top is a texture rectangle and the one at the bottom a fill; both
             // have their first command replaced by a pipe sync, which draws nothing and keeps the
             // list's length.
             at.push_back(a.here()), texrect(a, 0, 0, 320, 2);
             at.push_back(a.here()), fill(a, 0, 231, 319, 239);
             // Clip ratios double in size and keep their sign: 1 becomes 2, and 0xFFFF, which is
             // -1 in 16 bits, becomes 0xFFFE, which is -2.
             at.push_back(a.here()), a.moveword(4, 0x0C, 1);
             at.push_back(a.here()), a.moveword(4, 0x1C, 0xFFFF);
             at.push_back(a.here()), a.moveword(4, 0x08, 1); // a z ratio stays
             a.end();
             return at;
         },
         {{0xED00'0000, 0x0050'03C0, "scissor 0 0 320 240"},
          {0xF64F'C3BC, 0, "fill 0 0 319 239"},
          {0xE700'0000, 0, "pipe_sync"},
          {0xE700'0000, 0, "pipe_sync"},
          {0xDB04'000C, 2, "moveword 4 0x0C 2"},
          {0xDB04'001C, 0xFFFE, "moveword 4 0x1C 0xFFFE"},
          {0xDB04'0008, 1, "moveword 4 0x08 1"}},
         {{"crop_tasks", 1}, {"crop_scissors", 1}, {"crop_fills", 1}, {"crop_bands", 2}, {"crop_clips", 2}}},
        {"only bands and clip ratios", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory&) {
             // Bands and clip ratios are no sign of an inset picture by themselves. With no inset
             // scissor or fill in the task, each of them stays and the task isn't counted.
             std::vector<std::uint32_t> at;
             image(a, 320, 0x10'0000);
             at.push_back(a.here()), texrect(a, 318, 0, 320, 240);
             at.push_back(a.here()), fill(a, 0, 0, 319, 7);
             at.push_back(a.here()), a.moveword(4, 0x04, 1);
             a.end();
             return at;
         },
         {{0xE450'03C0, 0x004F'8000, "texrect 318 0 320 240"},
          {0xF64F'C01C, 0, "fill 0 0 319 7"},
          {0xDB04'0004, 1, "moveword 4 0x04 1"}},
         {}},
        {"a 640-wide image", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory&) {
             std::vector<std::uint32_t> at;
             image(a, 640, 0x10'0000);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             at.push_back(a.here()), fill(a, 8, 8, 311, 231);
             a.end();
             return at;
         },
         {{0xED02'0020, 0x004E'03A0, "scissor 8 8 312 232"}, {0xF64D'C39C, 0x0002'0020, "fill 8 8 311 231"}},
         {}},
        {"an interlaced inset scissor", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory&) {
             std::vector<std::uint32_t> at;
             image(a, 320, 0x10'0000);
             // The trailing 2 is the scissor mode, which lands at bit 24 and turns the second word
             // into 0x024E'03A0. The corners are those of the first row, so the mode alone keeps
             // this one from being edited.
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232, 2);
             a.end();
             return at;
         },
         {{0xED02'0020, 0x024E'03A0, "scissor 8 8 312 232 2"}},
         {}},
        {"half scissors and half fills", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory&) {
             std::vector<std::uint32_t> at;
             image(a, 320, 0x10'0000);
             // The edge in the middle of the screen, 160 for a scissor and 159 for a left fill,
             // must stay put while the outer edges move out to the border; otherwise one player's
             // picture would run into the other's. All four commands count as halves, not as whole
             // scissors or fills.
             at.push_back(a.here()), scissor(a, 8, 8, 160, 232);
             at.push_back(a.here()), scissor(a, 160, 8, 312, 232);
             at.push_back(a.here()), fill(a, 8, 8, 159, 231);
             at.push_back(a.here()), fill(a, 160, 8, 311, 231);
             a.end();
             return at;
         },
         {{0xED00'0000, 0x0028'03C0, "scissor 0 0 160 240"},
          {0xED28'0000, 0x0050'03C0, "scissor 160 0 320 240"},
          {0xF627'C3BC, 0, "fill 0 0 159 239"},
          {0xF64F'C3BC, 0x0028'0000, "fill 160 0 319 239"}},
         {{"crop_tasks", 1}, {"crop_halves", 4}}},
        {"a two-player frame: both half viewports and inset scissors", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             std::vector<std::uint32_t> at;
             viewport(memory, viewports, 320, 320);
             viewport(memory, viewports + 16, 320, 960);
             // With segment 3 at the viewports, 0x0300'0010 resolves to 0x9010, the right half.
             // The two scissors that follow are identical, so the viewport in force is what tells
             // the halves apart.
             a.segment(3, viewports);
             image(a, 320, 0x10'0000);
             move_viewport(a, 0x0300'0000);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             a.tri1();
             move_viewport(a, 0x0300'0010);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             a.tri2();
             a.end();
             return at;
         },
         {{0xED00'0000, 0x0028'03C0, "scissor 0 0 160 240"}, {0xED28'0000, 0x0050'03C0, "scissor 160 0 320 240"}},
         {{"crop_tasks", 1}, {"crop_halves", 2}}},
        {"an inset scissor after a half viewport with no triangle before the next scissor", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             std::vector<std::uint32_t> at;
             viewport(memory, viewports, 320, 320);
             viewport(memory, viewports + 16, 320, 960);
             image(a, 320, 0x10'0000);
             move_viewport(a, viewports);
             // Nothing is drawn between this scissor and the next, so the left viewport before it
             // proves nothing about its use and it opens to the full width. The quad after the
             // second scissor is what ties that one to the right half.
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             move_viewport(a, viewports + 16);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             a.quad();
             a.end();
             return at;
         },
         {{0xED00'0000, 0x0050'03C0, "scissor 0 0 320 240"}, {0xED28'0000, 0x0050'03C0, "scissor 160 0 320 240"}},
         {{"crop_tasks", 1}, {"crop_scissors", 1}, {"crop_halves", 1}}},
        {"a two-player frame's last half scissor still holding for a triangle under the full viewport",
         Edit::border,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             return split_then(a, memory, [](Assembler& list) { list.tri1(); });
         },
         left_exact_right_whole, one_of_each},
        {"a two-player frame's last half scissor still holding for a fill under the full viewport", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             return split_then(a, memory, [](Assembler& list) { fill(list, 8, 36, 60, 43); });
         },
         left_exact_right_whole, one_of_each},
        {"a call nested 20 deep ends the walk after an inset scissor", Edit::border,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             std::vector<std::uint32_t> at;
             image(a, 320, 0x10'0000);
             at.push_back(a.here()), scissor(a, 8, 8, 312, 232);
             // List k lies at 0x2'0000 + k * 0x100. The task calls list 0, and the loop makes
             // lists 0 to 18 each call the next, so list 19 at 0x2'1300 is reached through 20
             // nested calls.
             a.call(0x2'0000).end();
             for (std::uint32_t k = 1; k < 20; ++k)
                 Assembler(memory.rdram(), 0x2'0000 + (k - 1) * 0x100).call(0x2'0000 + k * 0x100).end();
             // The fill in the deepest list is the same one the first row sees widened. Here it
             // keeps its words, while the scissor met before the calls is still edited and
             // counted.
             Assembler deepest(memory.rdram(), 0x2'0000 + 19 * 0x100);
             at.push_back(deepest.here()), fill(deepest, 8, 8, 311, 231);
             deepest.end();
             return at;
         },
         {{0xED00'0000, 0x0050'03C0, "scissor 0 0 320 240"}, {0xF64D'C39C, 0x0002'0020, "fill 8 8 311 231"}},
         {{"crop_tasks", 1}, {"crop_scissors", 1}}},
    };
}

// A perspective projection (near 1, far 100) scaled so that its entries are exact in s15.16.
void write_projection(hook_kit::GuestMemory& memory, std::uint32_t address) {
    // Row 2 and row 3 hold the depth terms and the -1 of the usual matrix, multiplied by 99/64. A
    // common factor doesn't change the ratio of far to near, and multiples of 1/64 leave no
    // rounding error for the test that expects 100 within 1e-9.
    dl_kit::write_matrix(memory.rdram(), address,
                         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 64, -99.0f / 64, 0, 0, -200.0f / 64, 0});
}

// Lies outside the lists and the viewports, so that a test can assemble several lists that load
// the same matrix.
constexpr std::uint32_t projection = 0xA000;
constexpr std::uint32_t fog_on = 0x1'0000; // the geometry mode's fog bit

// Sets the mode for the whole process; it holds until the next call or until the fixture restores
// the defaults. The start is a fraction of the far distance.
void fog_mode(const char* mode, float start = 0.7f) {
    zanth::dledit::set_fog_mode(mode, start);
}

// Rows run in order: the fog edit remembers, from task to task, what it wrote where.
std::vector<Row> fog_rows() {
    // The settings carry over as well as the memory of what was written: the last row has no setup
    // and runs under the "off" that the row before it chose. Moving a row changes the counts
    // expected of the others.
    return {
        {"soft: fogged triangles without a projection matrix", Edit::fog,
         [](Assembler& a, hook_kit::GuestMemory&) {
             // The command is found and counted, but without a projection there is no ratio to
             // work out a softer value from, so it keeps the game's word and no edit is counted.
             a.geometry_mode(0, fog_on).tri2();
             const std::uint32_t at = a.here();
             a.moveword(8, 0, zanth::dledit::game_fog_value).end();
             return std::vector<std::uint32_t>{at};
         },
         {{0xDB08'0000, 0x7D00'8400, "fogword 0x7D008400"}},
         {{"walks", 1}, {"tasks", 1}, {"found", 1}},
         [] { fog_mode("soft"); }},
        {"soft: a projection of ratio 100 at the start 0.7", Edit::fog,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             write_projection(memory, projection);
             // Segment 2 starts 0x40 below the matrix, so 0x0200'0040 resolves back to it. With
             // near 1 and far 100 the start 0.7 is distance 70, a depth of 1000 * 6900 / 6930 =
             // 995.67. The multiplier is 128000 / (1000 - 995.67) = 29568, or 0x7380, the upper
             // half of the expected word.
             a.segment(2, projection - 0x40).projection(0x0200'0040).geometry_mode(0, fog_on).tri1().quad();
             const std::uint32_t at = a.here();
             a.moveword(8, 0, zanth::dledit::game_fog_value).end();
             return std::vector<std::uint32_t>{at};
         },
         {{0xDB08'0000, 0x7380'8D80, "fog 100 0.7"}},
         {{"walks", 1}, {"tasks", 1}, {"found", 1}, {"edits", 1}, {"dirty", 1}, {"outstanding", 1}},
         [] { fog_mode("soft", 0.7f); }},
        {"off: a fog value of the game's own making is never touched", Edit::fog,
         [](Assembler& a, hook_kit::GuestMemory&) {
             // A value that is neither the game's usual one nor one the edit wrote is left alone,
             // and isn't even counted as found.
             const std::uint32_t at = a.here();
             a.moveword(8, 0, 0x1234'5678).end();
             return std::vector<std::uint32_t>{at};
         },
         {{0xDB08'0000, 0x1234'5678, "fogword 0x12345678"}},
         // The last row's command is gone with its memory, so nothing is outstanding any more.
         {{"walks", 1}, {"outstanding", -1}},
         [] { fog_mode("off"); }},
        {"off: every fog command of the game's value becomes 0", Edit::fog,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             // The second command lies in a called list, so both being zeroed shows that the walk
             // goes into calls and edits there too.
             Assembler(memory.rdram(), 0x3000).moveword(8, 0, zanth::dledit::game_fog_value).end();
             const std::uint32_t first = a.here();
             a.moveword(8, 0, zanth::dledit::game_fog_value).call(0x3000).end();
             return std::vector<std::uint32_t>{first, 0x3000};
         },
         {{0xDB08'0000, 0, "fogword 0"}, {0xDB08'0000, 0, "fogword 0"}},
         {{"walks", 1}, {"tasks", 1}, {"found", 2}, {"edits", 2}, {"outstanding", 2}}},
    };
}

// The edge fix's counters as the console's "stats" reply shows them.
std::string edge_stats() {
    // Written in the same "key=value" form as the other two statistics, so that fields() can read
    // all three.
    return "edge_fix=" + std::to_string(zanth::dledit::edge_fix_count.load()) +
           " ring_clear=" + std::to_string(zanth::dledit::ring_clear_count.load());
}

// Writes the launch option itself, the process-wide setting, so it holds for later rows until
// another one changes it.
void edge_fix_on(bool on) {
    zanth::mutable_launch_options().edge_fix = on;
}

// The two images need different addresses: the depth clear is recognised by a fill while the
// colour image points at the depth image.
constexpr std::uint32_t depth_image = 0x20'0000;
constexpr std::uint32_t colour_image = 0x10'0000;

// The game's frame start: a full-screen scissor, the depth image cleared through a colour image on it
// (or not), then the colour image set and followed by a sync, a set-other-mode-high with `mode_w1` (the
// game's two-cycle mode by default) and a sync. Returns the address of the command after the image.
std::uint32_t frame_start(Assembler& a, bool depth_clear, std::uint32_t mode_w1 = 0x10'0000) {
    // This scissor ends at 319, 239, one short of the screen, so the edge fix widens it. That is
    // the one "edge_fix" count in each row that uses this frame with the fix on.
    a.raw(0xED00'0000u, 0x4F'C3BC);
    a.raw(0xFE00'0000u, depth_image);
    image(a, 320, depth_image);
    if (depth_clear) fill(a, 0, 0, 319, 239);
    image(a, 320, colour_image);
    const std::uint32_t after = a.here();
    // These three commands are the room for the black clear. With the clear, the first sync
    // becomes the fill colour, the mode command becomes the fill and the second sync takes the
    // mode, so the triangle still draws in the mode the game set and the list keeps its length.
    a.pipe_sync().raw(0xE300'0A01u, mode_w1).pipe_sync().tri1().end();
    return after;
}

std::vector<Row> edge_rows() {
    // Each row but the last names this setting itself instead of counting on what an earlier one
    // left behind.
    const auto on = [] { edge_fix_on(true); };
    return {
        {"full-screen scissors of both sizes in a called list, and one with a corner off the origin", Edit::edge,
         [](Assembler& a, hook_kit::GuestMemory& memory) {
             image(a, 640, colour_image);
             a.call(0x3000).end();
             Assembler sub(memory.rdram(), 0x3000);
             std::vector<std::uint32_t> at;
             // The corners 319, 239 and 639, 479 each grow by one pixel: 0x4F'C3BC to 0x50'03C0
             // and 0x9F'C77C to 0xA0'0780. The third scissor starts at x = 1, so it isn't a
             // full-screen one and stays.
             at.push_back(sub.here()), sub.raw(0xED00'0000u, 0x4F'C3BC);
             at.push_back(sub.here()), sub.raw(0xED00'0000u, 0x9F'C77C);
             at.push_back(sub.here()), sub.raw(0xED00'4000u, 0x4F'C3BC);
             sub.end();
             return at;
         },
         {{0xED00'0000, 0x0050'03C0, "scissor 0 0 320 240"},
          {0xED00'0000, 0x00A0'0780, "scissor 0 0 640 480"},
          {0xED00'4000, 0x004F'C3BC, "scissor 1 0 319 239"}},
         {{"edge_fix", 2}}, on},
        {"a colour image after a depth clear gets the black clear", Edit::edge,
         [](Assembler& a, hook_kit::GuestMemory&) {
             const std::uint32_t after = frame_start(a, true);
             return std::vector<std::uint32_t>{after, after + 8, after + 16};
         },
         {{0xF700'0000, 0x0001'0001, "fillcolor 0 0 0 1"},
          {0xF64F'C3BC, 0, "fill 0 0 319 239"},
          {0xE300'0A01, 0x0010'0000, "othermode_h 20 2 0x100000"}},
         {{"edge_fix", 1}, {"ring_clear", 1}}, on},
        {"no clear without a depth clear", Edit::edge,
         [](Assembler& a, hook_kit::GuestMemory&) {
             // Without the fill there has been no depth clear, so the syncs and the mode stay in
             // place; the scissor alone is edited.
             const std::uint32_t after = frame_start(a, false);
             return std::vector<std::uint32_t>{after, after + 8, after + 16};
         },
         {{0xE700'0000, 0, "pipe_sync"},
          {0xE300'0A01, 0x0010'0000, "othermode_h 20 2 0x100000"},
          {0xE700'0000, 0, "pipe_sync"}},
         {{"edge_fix", 1}}, on},
        {"no clear before another mode", Edit::edge,
         [](Assembler& a, hook_kit::GuestMemory&) {
             // Mode word 0 instead of 0x10'0000 is enough to hold back the clear, even after a
             // depth clear.
             const std::uint32_t after = frame_start(a, true, 0);
             return std::vector<std::uint32_t>{after, after + 8, after + 16};
         },
         {{0xE700'0000, 0, "pipe_sync"}, {0xE300'0A01, 0, "othermode_h 20 2 0"}, {0xE700'0000, 0, "pipe_sync"}},
         {{"edge_fix", 1}}, on},
        {"--no-edge-fix", Edit::edge,
         [](Assembler& a, hook_kit::GuestMemory&) {
             const std::uint32_t after = frame_start(a, true);
             // Checks the scissor at the head of the task as well, since the option turns off both
             // the widening and the clear.
             return std::vector<std::uint32_t>{task_list, after, after + 8, after + 16};
         },
         {{0xED00'0000, 0x004F'C3BC, "scissor 0 0 319 239"},
          {0xE700'0000, 0, "pipe_sync"},
          {0xE300'0A01, 0x0010'0000, "othermode_h 20 2 0x100000"},
          {0xE700'0000, 0, "pipe_sync"}},
         {}, [] { edge_fix_on(false); }},
    };
}

// The fog edit remembers, from task to task, what it wrote where: every test starts with nothing
// remembered and leaves nothing.
class DlEdits : public testing::Test {
protected:
    void SetUp() override {
        // Restoring first drops whatever another test in the process left behind. Border fill is
        // off by default, so it has to be turned on after that, not before.
        zanth_test::restore_display_list_edit_defaults();
        zanth::dledit::set_border_fill(true);
    }
    void TearDown() override { zanth_test::restore_display_list_edit_defaults(); }

    // Reads from whichever memory the fixture holds now; after run_rows() that is the last row's.
    std::uint32_t word(std::uint32_t address) { return memory_->word(0x8000'0000u | address); }

    std::string stats(Edit edit) {
        // Each case returns the text of one edit, so a row's counts aren't compared with those of
        // the other two.
        switch (edit) {
        case Edit::border: return zanth::dledit::crop_stats();
        case Edit::fog: return zanth::dledit::fog_stats();
        case Edit::edge: return edge_stats();
        }
        return {};
    }

    void apply(Edit edit) {
        // Runs one edit by itself, so the words a row checks can't come from another edit working
        // on the same list.
        switch (edit) {
        case Edit::border: zanth::dledit::apply_border_fill(memory_->rdram(), 0x8000'0000u | task_list); break;
        case Edit::fog: zanth::dledit::apply_fog(memory_->rdram(), 0x8000'0000u | task_list); break;
        case Edit::edge: zanth::dledit::apply_edge_fix(memory_->rdram(), 0x8000'0000u | task_list); break;
        }
    }

    // Runs each row on fresh memory, checks its words and counters, and appends the expected words to
    // the table the Python encoder reads.
    void run_rows(const std::vector<Row>& rows, std::ostream& table) {
        // A failed ASSERT in here leaves this function but not the test that called it: the rest
        // of this group is skipped and the next group still runs.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The assembler below writes straight into this memory, so it has to be made after the
            // replacement.
            memory_ = std::make_unique<hook_kit::GuestMemory>();
            Assembler list(memory_->rdram(), task_list);
            const std::vector<std::uint32_t> at = row.build(list, *memory_);
            // Guards the loops below, which index both lists with the same k.
            ASSERT_EQ(at.size(), row.expected.size());
            // The settings must be in force before the first reading of the counters; a field that
            // the setup itself changes would otherwise be taken for the edit's work.
            row.setup();
            const std::map<std::string, long long> before = fields(stats(row.edit));
            apply(row.edit);
            std::map<std::string, long long> added = fields(stats(row.edit));
            // The counters run on for the life of the process, so a row can be judged by
            // differences alone. A difference may be negative, as when "outstanding" falls by 1.
            for (auto& [key, value] : added) value -= before.at(key);
            for (std::size_t k = 0; k < at.size(); ++k) {
                SCOPED_TRACE(row.expected[k].meaning);
                EXPECT_EQ(word(at[k]), row.expected[k].w0);
                EXPECT_EQ(word(at[k] + 4), row.expected[k].w1);
                char line[160];
                // One line per word: both words in hexadecimal, then the meaning. The expected
                // words are written, not those found, so the encoder checks the table and the
                // lines above check the edit.
                std::snprintf(line, sizeof line, "%08X %08X %s\n", row.expected[k].w0, row.expected[k].w1,
                              row.expected[k].meaning);
                table << line;
            }
            // Goes through the counters the statistics report and takes 0 for those the row
            // doesn't name, so an unexpected count fails as well as a wrong one.
            for (const auto& [key, value] : added)
                EXPECT_EQ(value, row.added.count(key) ? row.added.at(key) : 0) << key;
        }
    }

    // Made at once, so that tests which don't use run_rows() have memory to assemble into.
    std::unique_ptr<hook_kit::GuestMemory> memory_ = std::make_unique<hook_kit::GuestMemory>();
};

TEST_F(DlEdits, SyntheticTasksEndWithTheExpectedWordsWhichPythonEncodesOnItsOwn) {
    // The process number in the name keeps test processes that run side by side from writing to
    // the same table.
    const std::filesystem::path table =
        std::filesystem::temp_directory_path() / ("dl_edit_words_" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(table);
        // Read before any row runs. If an earlier test of the same process has already filled a
        // task, the announcement is spent and the captured output must be empty.
        const bool first = fields(zanth::dledit::crop_stats()).at("crop_tasks") == 0;
        testing::internal::CaptureStdout();
        // The first border row is the task that gets announced: its one scissor, one fill and two
        // bands are the numbers in the expected line, so it has to stay the first row that changes
        // anything.
        run_rows(border_rows(), out);
        run_rows(fog_rows(), out);
        run_rows(edge_rows(), out);
        edge_fix_on(true);
        // The first task ever filled is announced once, with its own counts.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  first ? "[zanth] border fill: first task filled (1 inset scissors, 1 inset fills, 2 black bands)\n"
                        : "");
    }
    // The block above has closed the table by now, so the tool reads it whole.
    const fixtures::ToolRun check = fixtures::run_tool(
        {ZANTH_DEBIAN_PYTHON, std::string(ZANTH_SOURCE_DIR) + "/tests/gfx/dl_edit_words.py", table.string()});
    EXPECT_EQ(check.out, "ok\n") << check.err;
    std::filesystem::remove(table);
}

TEST_F(DlEdits, BorderFillOffOrWithoutMemoryLeavesTheTaskAsItIs) {
    Assembler list(memory_->rdram(), task_list);
    image(list, 320, 0x10'0000);
    scissor(list, 8, 8, 312, 232);
    list.end();
    const std::string before = zanth::dledit::crop_stats();
    // Called while the border fill is still on, so it is the null memory, not the switch, that
    // makes this call do nothing.
    zanth::dledit::apply_border_fill(nullptr, task_list);
    zanth::dledit::set_border_fill(false);
    zanth::dledit::apply_border_fill(memory_->rdram(), task_list);
    // The image command takes the first 8 bytes, which puts the scissor's two words at +8 and +12.
    EXPECT_EQ(word(task_list + 8), 0xED02'0020u);
    EXPECT_EQ(word(task_list + 12), 0x004E'03A0u);
    // The first field shows the switch itself and has just gone from 1 to 0, so both texts are
    // compared from after their first space.
    EXPECT_EQ(zanth::dledit::crop_stats().substr(1 + before.find(' ')), before.substr(1 + before.find(' ')));
    EXPECT_EQ(zanth::dledit::crop_stats().substr(0, 7), "crop=0 ");
}

} // namespace dl_edits_test

namespace dl_edits_test {

long long fog_field(const char* key) {
    // A key the statistics don't hold makes at() throw, so a misspelt one fails the test rather
    // than reading as 0.
    return fields(zanth::dledit::fog_stats()).at(key);
}

TEST_F(DlEdits, OffThenOriginalPutsTheGameValueBackIntoTheSameCommandsAndGoesIdle) {
    hook_kit::GuestMemory& m = *memory_;
    // Two commands belong to this task, one of them in a called list, and a third to the task at
    // 0x4000. That makes the 3 outstanding after both tasks have run.
    Assembler(m.rdram(), task_list).moveword(8, 0, zanth::dledit::game_fog_value).call(0x3000).end();
    Assembler(m.rdram(), 0x3000).moveword(8, 0, zanth::dledit::game_fog_value).end();
    Assembler(m.rdram(), 0x4000).moveword(8, 0, zanth::dledit::game_fog_value).end(); // another task's
    fog_mode("off");
    zanth::dledit::apply_fog(m.rdram(), task_list);
    zanth::dledit::apply_fog(m.rdram(), 0x4000);
    EXPECT_EQ(word(task_list + 4), 0u);
    EXPECT_EQ(word(0x3004), 0u);
    EXPECT_EQ(fog_field("outstanding"), 3);
    EXPECT_EQ(fog_field("dirty"), 1);
    // The "last:" part describes the task at 0x4000 alone: one command, now 0, and a ratio of 0.0
    // because the list loads no projection.
    EXPECT_NE(zanth::dledit::fog_stats().find(" last: r=0.0 cmds=1 word=00000000"), std::string::npos);

    // The game rebuilds one list with its own value: that command is no longer the edit's.
    m.set_word(0x8000'4004u, zanth::dledit::game_fog_value);
    fog_mode("original");
    // One walk settles all three: two commands get the game's value back, and the third is dropped
    // because it no longer holds the word the edit wrote. Nothing is outstanding then, although
    // the task at 0x4000 wasn't run again.
    zanth::dledit::apply_fog(m.rdram(), task_list);
    EXPECT_EQ(word(task_list + 4), zanth::dledit::game_fog_value);
    EXPECT_EQ(word(0x3004), zanth::dledit::game_fog_value);
    EXPECT_EQ(fog_field("outstanding"), 0);
    EXPECT_EQ(fog_field("dirty"), 0);
    EXPECT_NE(zanth::dledit::fog_stats().find(" last: r=0.0 cmds=2 word=7D008400"), std::string::npos);

    // Idle now: original tasks are not walked at all.
    const long long walks = fog_field("walks");
    zanth::dledit::apply_fog(m.rdram(), task_list);
    EXPECT_EQ(fog_field("walks"), walks);
    // Without memory the call must simply return, also in this idle state.
    zanth::dledit::apply_fog(nullptr, task_list);
}

TEST_F(DlEdits, SoftFogValuesAreRecognisedUntilSixtyFourNewerOnesWereWritten) {
    hook_kit::GuestMemory& m = *memory_;
    write_projection(m, projection);
    const auto fogged_list = [&m](std::uint32_t at, std::uint32_t value) {
        // Four commands of 8 bytes, with the fog value last; its word is therefore at 3 * 8 + 4 =
        // 28 bytes into the list, the offset read throughout this test.
        Assembler(m.rdram(), at).projection(projection).geometry_mode(0, fog_on).tri1().moveword(8, 0, value).end();
    };
    // Steps from 0.30 at k = 0 to 0.625 at k = 65. Each step yields another fog word, and it is
    // new words that push old ones out of the edit's memory.
    const auto start = [](int k) { return 0.30f + 0.005f * static_cast<float>(k); };
    fog_mode("soft", start(0));
    fogged_list(0x2000, zanth::dledit::game_fog_value);
    zanth::dledit::apply_fog(m.rdram(), 0x2000);
    const std::uint32_t first = word(0x2000 + 3 * 8 + 4);
    EXPECT_EQ(first, zanth::dledit::soft_fog_value(100.0, start(0)));
    // The same value, kept aside where no task reaches it yet.
    fogged_list(0x5000, first);

    // 63 newer values written through another list, each replacing the one before it there.
    fogged_list(0x3000, zanth::dledit::game_fog_value);
    // Each pass has to recognise the word the pass before it left, or the command would be taken
    // for the game's own and stay. With the first value these 63 make 64 remembered.
    for (int k = 1; k <= 63; ++k) {
        fog_mode("soft", start(k));
        zanth::dledit::apply_fog(m.rdram(), 0x3000);
        ASSERT_EQ(word(0x3000 + 3 * 8 + 4), zanth::dledit::soft_fog_value(100.0, start(k))) << k;
    }
    // The first value is still known: its command takes the 64th newer value...
    fog_mode("soft", start(64));
    zanth::dledit::apply_fog(m.rdram(), 0x2000);
    EXPECT_EQ(word(0x2000 + 3 * 8 + 4), zanth::dledit::soft_fog_value(100.0, start(64)));
    // ...which pushed it out of the list: a command holding it now is the game's business.
    fog_mode("soft", start(65));
    zanth::dledit::apply_fog(m.rdram(), 0x5000);
    EXPECT_EQ(word(0x5000 + 3 * 8 + 4), first);
}

TEST(FogValue, ProjectionRatiosAndTheSoftValue) {
    hook_kit::GuestMemory m;
    write_projection(m, projection);
    // The ratio is that of the far distance to the near one, here 100 to 1.
    EXPECT_NEAR(zanth::dledit::projection_ratio(m.rdram(), projection), 100.0, 1e-9);
    // A matrix with no perspective row, and one whose fourth column is all but zero.
    dl_kit::write_matrix(m.rdram(), 0xB000, dl_kit::translation(1, 2, 3));
    // 0 stands for "no ratio": this matrix gives no far and near distance to divide.
    EXPECT_EQ(zanth::dledit::projection_ratio(m.rdram(), 0xB000), 0.0);
    EXPECT_EQ(zanth::dledit::soft_fog_value(100.0, 0.7), 0x7380'8D80u);
    // Near and far almost coincide here, so no softer start fits between them and the game's own
    // value comes back.
    EXPECT_EQ(zanth::dledit::soft_fog_value(1.0001, 0.7), zanth::dledit::game_fog_value);
    // A start nearer than the near plane is held at 1.01 / ratio: the fog's depth stays at most 996.
    EXPECT_EQ(zanth::dledit::soft_fog_value(2.0, 0.01), zanth::dledit::soft_fog_value(2.0, 0.505));
}

} // namespace dl_edits_test

namespace dl_edits_test {

TEST_F(DlEdits, EdgeFixSkipsListsPastTheConsoleRamAndScissorsWithNoArea) {
    // The kit's guard page would fault on any read of such a list.
    const std::string before = edge_stats();
    // The console has at most 8 MB, so the last valid offset is 0x7F'FFFF, and this list would
    // start at 0x80'1000.
    zanth::dledit::apply_edge_fix(memory_->rdram(), 0x8080'1000u);
    zanth::dledit::apply_edge_fix(nullptr, task_list);
    EXPECT_EQ(edge_stats(), before);

    Assembler a(memory_->rdram(), task_list);
    // The lower right corner is at x = 0, y = 240. The rest repeats the game's frame start with a
    // depth clear and the two-cycle mode, which gets a black clear under a full-screen scissor, so
    // the empty scissor alone is what prevents it here.
    a.raw(0xED00'0000u, 0x00'03C0); // no width
    a.raw(0xFE00'0000u, depth_image);
    image(a, 320, depth_image);
    fill(a, 0, 0, 319, 239);
    image(a, 320, colour_image);
    a.pipe_sync().raw(0xE300'0A01u, 0x10'0000).pipe_sync().end();
    zanth::dledit::apply_edge_fix(memory_->rdram(), task_list);
    // Four commands follow the colour image, the end included, so 32 bytes back is the sync right
    // after it, the place the clear's fill colour would have taken.
    EXPECT_EQ(word(a.here() - 32), 0xE700'0000u);
    EXPECT_EQ(edge_stats(), before);
}

} // namespace dl_edits_test
