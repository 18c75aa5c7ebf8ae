/*
 * Answers the console's "dd" word: handle_command passes the rest of the line to answer, which
 * picks the sub-command by its first word and returns one string for the reply. Sub-commands that
 * set the factor or feed the governor hold the governor lock while they do so and build the
 * statistics after letting go of it. Guest memory comes from a registered function, and while it
 * is null the item and heap replies say "none".
 */
#include "gfx/dd_console.h"

#include "gfx/console_reply.h"
#include "gfx/console_words.h"
#include "gfx/dd_digest.h"
#include "gfx/dd_governor.h"
#include "gfx/draw_distance_settings.h"
#include "gfx/matrix_pools.h"
#include "gfx/zones.h"
#include "host/console_count.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zanth::drawdist {

namespace {

using gfx::next_word;

std::atomic<std::uint8_t* (*)()> memory_source{nullptr};

constexpr const char* usage =
    "err dd [mode M | factor X | testcap PCT | showall 0|1|all|auto | item N | heap "
    "[reset] | dlbudget CAP REST PASS MARGIN | dlprobe [reset] | stale PCT | feed PCT | "
    "own N | digest PATH | reset]";

std::uint8_t* guest_memory() {
    std::uint8_t* (*memory)() = memory_source.load();
    return memory != nullptr ? memory() : nullptr;
}

void reply(const std::string& text) {
    gfx::console_reply(text);
}

// A number that is missing or cannot be read counts as 0.
float next_real(std::istream& args) {
    // strtof leaves end at the start of the word when it finds no number. Text after a number is
    // ignored, so "2.5x" reads as 2.5.
    const std::string word = next_word(args);
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    return end != word.c_str() ? value : 0.0f;
}

std::uint32_t next_unsigned(std::istream& args) {
    // Negative counts and those above UINT32_MAX become 0 too, so "item -1" asks for item 0.
    const std::optional<std::int64_t> value = leading_count(next_word(args));
    return value && *value >= 0 && *value <= UINT32_MAX ? static_cast<std::uint32_t>(*value) : 0;
}

// A NaN fails both comparisons, so "factor nan" gets the range error instead of reaching the
// settings.
bool within(float value, float low, float high) {
    return value >= low && value <= high;
}

std::string statistics() {
    return "ok dd " + stats_text();
}

std::string set_factor(float factor) {
    if (!within(factor, 1.0f, 64.0f)) return "err dd factor 1..64";
    {
        // All three values change under one lock, so a governor step never works with a new target
        // and an old factor. The ceiling has to move as well: factor_cap takes the smallest limit,
        // and an older, lower ceiling would stop later climbs short of the new target.
        std::lock_guard<std::mutex> lock(governor_lock());
        store_target(factor);
        store_factor_in_use(factor);
        store_ceiling(factor);
        note_change();
    }
    return statistics();
}

// Runs the governor on a synthetic load: "stale" drops one measurement as stale and one as settling
// after a change, "feed" takes one measurement at the current generation.
std::string governor_load(const std::string& sub, float percent) {
    if (!within(percent, 0.0f, 200.0f)) return "err dd " + sub + " 0..200";
    const float load = percent / 100.0f;
    if (supported() && sub == "stale") {
        std::lock_guard<std::mutex> lock(governor_lock());
        // Read before note_change, so the first step below carries an old generation and is
        // dropped as stale. The second carries the current one and gets as far as the settle
        // count.
        const std::uint64_t before = generation();
        store_ceiling(target());
        store_factor_in_use(std::max(target(), 1.0f));
        note_change();
        governor_step(load, false, before, nullptr);
        governor_step(load, false, generation(), nullptr);
    } else if (supported() && extended()) {
        std::lock_guard<std::mutex> lock(governor_lock());
        // The load goes through the normal thresholds: "feed 90" gives 0.9, which lowers the
        // factor by a fifth unless the step is dropped as settling.
        governor_step(load, false, generation(), nullptr);
    }
    return statistics();
}

std::string item_reply(const std::string& sub, std::uint32_t index) {
    const std::uint8_t* memory = guest_memory();
    const std::string text = memory == nullptr ? "none"
                             : sub == "own"    ? name_item(memory, index)
                                               : item_text(memory, index);
    return "ok dd " + sub + " " + std::to_string(index) + " " + text;
}

std::string answer(std::istream& args) {
    const std::string sub = next_word(args);
    if (sub.empty()) return statistics();
    if (sub == "mode") {
        const std::string mode = next_word(args);
        // Checked before set_mode, so an unknown word changes nothing.
        if (!is_mode_word(mode)) return "err dd mode original|2x|4x|full";
        set_mode(mode);
        return statistics();
    }
    if (sub == "factor") return set_factor(next_real(args));
    if (sub == "testcap") {
        const float percent = next_real(args);
        if (!within(percent, 1.0f, 100.0f)) return "err dd testcap 1..100";
        // The margin is a fraction: "testcap 50" sets 0.5.
        set_load_margin(percent / 100.0f);
        return statistics();
    }
    if (sub == "showall") {
        const std::string value = next_word(args);
        // "auto", a missing word and anything unknown all give -1.
        set_show_all(value == "0" ? 0 : value == "1" ? 1 : value == "all" ? 2 : -1);
        return statistics();
    }
    if (sub == "item" || sub == "own") return item_reply(sub, next_unsigned(args));
    if (sub == "heap") {
        const bool reset = next_word(args) == "reset";
        std::uint8_t* memory = guest_memory();
        return "ok dd heap " + (memory == nullptr ? std::string("none") : heap_report(memory, reset));
    }
    if (sub == "dlbudget") {
        for (int i = 0; i < 4; ++i) next_unsigned(args);
        return statistics();
    }
    if (sub == "dlprobe") {
        next_word(args);
        return "ok dd dlprobe none";
    }
    if (sub == "stale" || sub == "feed") return governor_load(sub, next_real(args));
    if (sub == "digest") {
        const std::string path = next_word(args);
        if (path.empty()) return "err dd digest PATH";
        return "ok dd digest " + write_digest(path);
    }
    if (sub == "reset") {
        reset_statistics();
        return statistics();
    }
    return usage;
}

} // namespace

bool handle_command(const std::string& word, std::istream& args) {
    // Returns before reading from args, so the rest of the line is still there for another
    // handler.
    if (word != "dd") return false;
    reply(answer(args));
    return true;
}

void set_memory_source(std::uint8_t* (*memory)()) {
    memory_source.store(memory);
}

} // namespace zanth::drawdist
