/*
 * Walks a graphics task's display list, collects the fog commands it may touch and overwrites
 * their value in guest memory. During the walk fogged triangles are charged to the latest
 * projection; in soft mode dominant_ratio picks the main one and soft_fog_value turns its ratio
 * into the new word. Written addresses and values are remembered between tasks, so later walks
 * recognise edited commands and original mode can restore them. That memory belongs to the
 * graphics thread; mode, start and counters are atomics, and the last-edit text is under the edit
 * lock.
 */
#include "gfx/fog_edit.h"

#include "gfx/dl_edit_lock.h"
#include "gfx/dl_walk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

namespace zanth::dledit {

namespace {

// The values index kModeNames, so both must keep the same order.
enum Mode : int { mode_original = 0, mode_soft = 1, mode_off = 2 };
constexpr const char* kModeNames[] = {"original", "soft", "off"};

constexpr std::uint32_t fog_w0 = 0xDB08'0000u;
constexpr std::uint32_t fog_bit = 0x1'0000u;
constexpr std::size_t max_written = 64;
constexpr std::size_t max_outstanding = 256;
constexpr double flat_ratio = 1.0001;

std::atomic<int> g_mode{mode_original};
std::atomic<float> g_start{0.7f};
std::atomic<std::uint64_t> g_walks{0};
std::atomic<std::uint64_t> g_fog_tasks{0};
std::atomic<std::uint64_t> g_found{0};
std::atomic<std::uint64_t> g_edits{0};
// True while some command may still hold an edited value; original mode skips the walk when it is
// false.
std::atomic<bool> g_dirty{false};
std::atomic<std::uint32_t> g_outstanding{0};

struct Outstanding {
    std::uint32_t address;
    std::uint32_t value;
};

// What the edit remembers between tasks; the graphics thread's alone.
struct Footprint {
    std::vector<Outstanding> outstanding;
    // Set when an edit found no room in the list. Until forget_fog_edits clears it, original mode
    // keeps walking, because unlisted commands may need restoring.
    bool overflow = false;
    std::deque<std::uint32_t> written;
};

Footprint& footprint() {
    static Footprint f;
    return f;
}

// Under the edit lock.
std::string g_last;

struct Projection {
    double ratio;
    std::uint32_t fogged = 0;
    std::uint32_t triangles = 0;
};

// Keeps only the entries whose command still holds the value the edit wrote (the game may have
// rebuilt or moved its list); true when nothing is outstanding any more.
bool compact(const std::uint8_t* rdram, Footprint& f) {
    std::erase_if(f.outstanding, [rdram](const Outstanding& e) {
        return console_word(rdram, e.address) != fog_w0 || console_word(rdram, e.address + 4) != e.value;
    });
    g_outstanding.store(static_cast<std::uint32_t>(f.outstanding.size()));
    return f.outstanding.empty() && !f.overflow;
}

void remember(Footprint& f, std::uint32_t value) {
    // A repeated value keeps its old place; a 65th distinct one pushes out the oldest.
    if (std::find(f.written.begin(), f.written.end(), value) != f.written.end()) return;
    if (f.written.size() >= max_written) f.written.pop_front();
    f.written.push_back(value);
}

// The ratio of the bucket of projections that drew the most fogged triangles; 0 without one.
double dominant_ratio(const std::vector<Projection>& projections) {
    struct Bucket {
        double ratio;
        std::uint64_t fogged;
    };
    std::vector<Bucket> buckets;
    for (const Projection& p : projections) {
        if (p.fogged == 0 || p.ratio <= flat_ratio) continue;
        // Ratios within one percent share a bucket, which keeps the first ratio seen: 100 with 300
        // fogged triangles and 100.5 with 250 make 550, beat a 50 with 400, and give 100.
        auto same = std::find_if(buckets.begin(), buckets.end(),
                                 [&p](const Bucket& b) { return std::abs(b.ratio - p.ratio) < 0.01 * p.ratio; });
        if (same != buckets.end())
            same->fogged += p.fogged;
        else
            buckets.push_back({p.ratio, p.fogged});
    }
    const Bucket* best = nullptr;
    for (const Bucket& b : buckets)
        if (best == nullptr || b.fogged > best->fogged) best = &b;
    return best == nullptr ? 0.0 : best->ratio;
}

double fixed_element(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t index) {
    // Sixteen integer halves come first, their fractions 32 bytes later. Joined before the signed
    // cast, 0xFFFF and 0x8000 give 0xFFFF8000, which is -0.5.
    const auto whole = static_cast<std::uint16_t>(console_half(rdram, start + 2 * index));
    const auto fraction = static_cast<std::uint16_t>(console_half(rdram, start + 32 + 2 * index));
    return static_cast<double>(static_cast<std::int32_t>(std::uint32_t{whole} << 16 | fraction)) / 65536.0;
}

void set_last(double ratio, std::size_t commands, std::uint32_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "r=%.1f cmds=%zu word=%08X", ratio, commands, value);
    const std::lock_guard<std::mutex> hold(edit_lock());
    g_last = text;
}

} // namespace

bool valid_fog_mode(std::string_view text) {
    return text == "original" || text == "soft" || text == "off";
}

void set_fog_mode(std::string_view text, float start) {
    g_mode.store(text == "off" ? mode_off : text == "soft" ? mode_soft : mode_original);
    if (start > 0.0f && start < 1.0f) g_start.store(start);
}

const char* fog_mode_name() {
    return kModeNames[std::clamp(g_mode.load(), 0, 2)];
}

double projection_ratio(const std::uint8_t* rdram, std::uint32_t address) {
    const std::uint32_t start = address & 0x7F'FFFCu;
    // These elements are what each input axis adds to w. A view rotation multiplied into the
    // matrix scales an axis's z and w terms alike, so the axis with the largest w term serves
    // best: it loses least to rounding.
    const double w[3] = {fixed_element(rdram, start, 3), fixed_element(rdram, start, 7),
                         fixed_element(rdram, start, 11)};
    int row = 0;
    if (std::abs(w[2]) > std::abs(w[0]) && std::abs(w[2]) > std::abs(w[1]))
        row = 2;
    else if (std::abs(w[1]) > std::abs(w[0]))
        row = 1;
    // An orthographic matrix has no w terms here, so there is nothing to divide by.
    if (std::abs(w[row]) <= 1e-4) return 0.0;
    // With z = -2 and w = -1, o is -2 and the result is -3 / -1 = 3, as for near 1 and far 3. An o
    // of -1 would divide by zero.
    const double o = -fixed_element(rdram, start, static_cast<std::uint32_t>(row * 4 + 2)) / w[row];
    if (std::abs(o + 1.0) <= 1e-9) return 0.0;
    return (o - 1.0) / (o + 1.0);
}

std::uint32_t soft_fog_value(double ratio, double start) {
    if (ratio <= flat_ratio) return game_fog_value;
    // The near plane lies at 1 / ratio of the far distance; the 1.01 keeps the start just beyond
    // it.
    const double s = std::max(1.01 / ratio, start);
    // c is the start's depth, 0 at the near plane and 1000 at the far one. The cap keeps d at 4 or
    // more and gives exactly game_fog_value: 128000 / 4 = 0x7D00, -496 * 256 / 4 = 0x8400 in 16
    // bits. Ratio 101 with start 0.5 gives c = 990, d = 10 and 0x3200CF00.
    const double c = std::min(((ratio + 1.0 - 2.0 / s) / (ratio - 1.0) + 1.0) * 500.0, 996.0);
    const double d = 1000.0 - c;
    const auto multiplier = static_cast<std::uint32_t>(std::lround(std::min(128000.0 / d, 32767.0)));
    const auto offset = static_cast<std::int32_t>(std::lround(std::clamp((500.0 - c) * 256.0 / d, -32768.0, 32767.0)));
    // Without the mask the sign bits of a negative offset would overwrite the multiplier.
    return multiplier << 16 | (static_cast<std::uint32_t>(offset) & 0xFFFF);
}

void apply_fog(std::uint8_t* rdram, std::uint32_t display_list) {
    if (rdram == nullptr) return;
    Footprint& f = footprint();
    // Read once, so a mode change from another thread waits for the next task instead of taking
    // effect halfway.
    const int mode = g_mode.load();
    if (mode == mode_original) {
        if (!g_dirty.load()) return;
        if (compact(rdram, f)) {
            g_dirty.store(false);
            return;
        }
    } else {
        compact(rdram, f);
    }
    g_walks.fetch_add(1);

    const bool soft = mode == mode_soft;
    std::uint32_t geometry = 0;
    // The walk only collects: the new value depends on all projections, and some may come after
    // the fog command.
    std::vector<std::uint32_t> candidates;
    std::vector<Projection> projections;
    DlWalk walk(rdram, display_list);
    for (DlCommand c; walk.next(c);) {
        switch (c.opcode()) {
        case 0xD9: geometry = (geometry & c.w0) | c.w1; break;
        case 0xDA:
            // Outside soft mode the list stays empty, which also switches off the triangle
            // counting below.
            if (soft && (c.w0 & 4) != 0) projections.push_back({projection_ratio(rdram, walk.resolve(c.w1))});
            break;
        case 0x05:
        case 0x06:
        case 0x07:
            if (!projections.empty()) {
                const std::uint32_t count = c.opcode() == 0x05 ? 1 : 2;
                projections.back().triangles += count;
                if ((geometry & fog_bit) != 0) projections.back().fogged += count;
            }
            break;
        case 0xDB:
            if (c.w0 == fog_w0 && (c.w1 == game_fog_value ||
                                   std::find(f.written.begin(), f.written.end(), c.w1) != f.written.end()))
                candidates.push_back(c.address);
            break;
        default: break;
        }
    }
    if (candidates.empty()) return;
    g_fog_tasks.fetch_add(1);
    g_found.fetch_add(candidates.size());

    double ratio = 0.0;
    std::uint32_t value = game_fog_value;
    if (mode == mode_off) {
        value = 0;
        remember(f, value);
    } else if (soft) {
        ratio = dominant_ratio(projections);
        if (ratio <= flat_ratio) return;
        value = soft_fog_value(ratio, static_cast<double>(g_start.load()));
        // The cap in soft_fog_value can return the game's own value; the loop below then drops the
        // entry, as when restoring.
        if (value != game_fog_value) remember(f, value);
    }

    for (std::uint32_t address : candidates) {
        if (console_word(rdram, address + 4) != value) {
            write_command(rdram, address, fog_w0, value);
            g_edits.fetch_add(1);
        }
        auto entry = std::find_if(f.outstanding.begin(), f.outstanding.end(),
                                  [address](const Outstanding& e) { return e.address == address; });
        if (value == game_fog_value) {
            if (entry != f.outstanding.end()) f.outstanding.erase(entry);
        } else if (entry != f.outstanding.end()) {
            entry->value = value;
        } else if (f.outstanding.size() < max_outstanding) {
            f.outstanding.push_back({address, value});
        } else {
            f.overflow = true;
        }
    }
    // Original mode can leave entries from lists this task did not reach, so the flag clears only
    // when none remain.
    if (value != game_fog_value)
        g_dirty.store(true);
    else if (f.outstanding.empty() && !f.overflow)
        g_dirty.store(false);
    g_outstanding.store(static_cast<std::uint32_t>(f.outstanding.size()));
    set_last(ratio, candidates.size(), value);
}

void forget_fog_edits() {
    footprint() = Footprint{};
    g_dirty.store(false);
    g_outstanding.store(0);
    const std::lock_guard<std::mutex> hold(edit_lock());
    g_last.clear();
}

std::string fog_stats() {
    char text[200];
    std::snprintf(text, sizeof text,
                  "fog=%s start=%.2f tasks=%llu found=%llu edits=%llu dirty=%d outstanding=%u walks=%llu",
                  fog_mode_name(), static_cast<double>(g_start.load()),
                  static_cast<unsigned long long>(g_fog_tasks.load()),
                  static_cast<unsigned long long>(g_found.load()),
                  static_cast<unsigned long long>(g_edits.load()), g_dirty.load() ? 1 : 0,
                  g_outstanding.load(), static_cast<unsigned long long>(g_walks.load()));
    // The lock lasts until the returned string is built, so g_last is not changed while it is
    // copied.
    const std::lock_guard<std::mutex> hold(edit_lock());
    return std::string(text) + " last: " + g_last;
}

} // namespace zanth::dledit
