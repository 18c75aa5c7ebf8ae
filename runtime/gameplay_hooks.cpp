#include "runtime/gameplay_hooks.h"

#include "gamedata/activation.h"
#include "host/settings.h"
#include "host/stats.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zanth {

namespace {

constexpr std::uint32_t song_buffer_start = 0x54;
constexpr std::uint32_t song_buffer_length = 0x5C;
constexpr std::uint32_t channel_stride = 0x130;
constexpr std::uint32_t channel_read_address = 0x04;
constexpr std::uint32_t channel_fade_count = 0x10;
constexpr std::uint32_t channel_stop_word = 0x3C;
constexpr std::uint32_t max_channels = 64;
constexpr std::uint16_t b_button = 0x4000;
constexpr int press_reads = 8;
constexpr int held_reads = 2;

// The active table, or null (said once per process).
const GameSymbols* active_symbols() {
    const GameSymbols* symbols = game_symbols();
    if (symbols == nullptr) {
        static std::once_flag noted;
        std::call_once(noted, [] {
            std::fprintf(stderr, "[zanth] gameplay hooks: no game-address table is active; the music guard "
                                 "and intro skipping do nothing\n");
            std::fflush(stderr);
        });
    }
    return symbols;
}

std::uint64_t game_frame() {
    return stats().game_frames.load();
}

bool music_guard_on() {
    static const bool on = [] {
        const char* value = std::getenv("ZANTH_MUSIC_GUARD");
        return value == nullptr || std::strcmp(value, "0") != 0;
    }();
    return on;
}

void music_load_song(std::uint8_t* rdram, vexil_context* ctx) {
    const bool guard = music_guard_on();
    const GameSymbols* table = active_symbols();
    if (table == nullptr) return;
    const std::string line = music::guard_song_load(rdram, *table, vexil::get_arg0(rdram, ctx),
                                                    vexil::get_arg1(rdram, ctx), guard);
    if (line.empty()) return;
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void skip_intro_logos(std::uint8_t*, vexil_context* ctx) {
    vexil::set_return(ctx, skip_intro::state().logos(settings::skip_intro(), game_frame()) ? 1 : 0);
}

void skip_intro_notice(std::uint8_t* rdram, vexil_context*) {
    if (!settings::skip_intro()) return;
    if (const GameSymbols* table = active_symbols()) {
        skip_intro::state().notice(rdram, *table, true, game_frame());
    }
}

std::atomic<void (*)()> name_entry_listener{nullptr};

void name_entry_update(std::uint8_t*, vexil_context*) {
    if (void (*listener)() = name_entry_listener.load()) listener();
}

const bool gameplay_hooks_bound =
    vexil::bind_host_function(&vexil_host_table::zanth_music_load_song, &music_load_song) &&
    vexil::bind_host_function(&vexil_host_table::zanth_skip_intro_notice, &skip_intro_notice) &&
    vexil::bind_host_function(&vexil_host_table::zanth_skip_intro_logos, &skip_intro_logos) &&
    vexil::bind_host_function(&vexil_host_table::zanth_name_entry_update, &name_entry_update);

} // namespace

namespace music {

std::string guard_song_load(std::uint8_t* rdram, const GameSymbols& table, std::uint32_t record,
                            std::uint32_t song, bool guard_on) {
    if (!valid_guest_address(record) || !valid_guest_address(table.gMusNumChannels) ||
        !valid_guest_address(table.gMusChannels)) {
        return {};
    }
    const std::uint32_t start = vexil::guest::read_u32(rdram, record + song_buffer_start);
    const std::uint32_t length = vexil::guest::read_u32(rdram, record + song_buffer_length);
    const std::uint32_t channels = vexil::guest::read_u32(rdram, table.gMusChannels);
    const std::uint32_t count = vexil::guest::read_u32(rdram, table.gMusNumChannels);
    if (!valid_guest_address(start)) return {};
    if (!valid_guest_address(channels) || count < 1 || count > max_channels) return {};

    int affected = 0;
    int fading = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t channel = channels + k * channel_stride;
        const std::uint32_t p = vexil::guest::read_u32(rdram, channel + channel_read_address);
        if (p == 0 || p < start || p - start >= length) continue;
        ++affected;
        if (vexil::guest::read_s32(rdram, channel + channel_fade_count) > 0) ++fading;
        if (guard_on) {
            vexil::guest::write_u32(rdram, channel + channel_fade_count, 0);
            vexil::guest::write_u32(rdram, channel + channel_stop_word, 0xFFFF'FFFFu);
        }
    }
    char line[200];
    if (affected > 0) {
        std::snprintf(
            line, sizeof line,
            "[zanth] music: song %u loads over %d channel(s) still reading the buffer (%d fading)%s\n", song,
            affected, fading,
            guard_on ? ": stopped without further events" : " (ZANTH_MUSIC_GUARD=0: left as they are)");
    } else {
        std::snprintf(line, sizeof line, "[zanth] music: song %u loads\n", song);
    }
    return line;
}

} // namespace music

namespace skip_intro {

bool SkipIntro::logos(bool enabled, std::uint64_t frame) {
    if (!enabled) return false;
    if (!logos_logged_.exchange(true)) {
        std::printf("[zanth] skip intro: legal screen + logos skipped (frame %llu)\n",
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    return true;
}

void SkipIntro::notice(const std::uint8_t* rdram, const GameSymbols& table, bool enabled,
                       std::uint64_t frame) {
    if (!enabled) return;
    if (!valid_guest_address(table.gMsgState) || !valid_guest_address(table.gMsgLine0)) return;
    if (vexil::guest::read_u32(rdram, table.gMsgState) == 0) return;
    const std::uint32_t line = vexil::guest::read_u32(rdram, table.gMsgLine0);
    if (line != table.gTextExpansionFound && line != table.gTextExpansionNotFound) return;
    int idle = 0;
    if (!pending_press_.compare_exchange_strong(idle, press_reads)) return;
    if (!notice_logged_.exchange(true)) {
        std::printf("[zanth] skip intro: pressing B on the Expansion Pak notice (frame %llu)\n",
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
}

void SkipIntro::apply_pending_press(std::uint16_t& buttons) {
    int n = pending_press_.load();
    while (n > 0) {
        if (pending_press_.compare_exchange_weak(n, n - 1)) {
            if (n > press_reads - held_reads) buttons |= b_button;
            return;
        }
    }
}

SkipIntro& state() {
    static SkipIntro instance;
    return instance;
}

void apply_pending_press(std::uint16_t& buttons) {
    state().apply_pending_press(buttons);
}

} // namespace skip_intro

namespace name_entry {

void set_listener(void (*listener)()) {
    name_entry_listener.store(listener);
}

} // namespace name_entry

} // namespace zanth
