// The cheats' host state: which cheats are on now (the live mask, the only value the game-facing code
// reads), which ones "cheats.cfg" holds (the stored mask, which command-line flags never reach), the
// file's path and the crash report's ready-made line. The program has one (`state()`); tests make
// their own.
#pragma once

#include "gamedata/game_symbols.h"
#include "host/settings_file.h"
#include "vexil/context.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace zanth::cheats {

class CheatState {
public:
    // When the word is one of the five flags, turns that cheat on for this run and returns true.
    // Start-up only, before load_config.
    bool parse_flag(std::string_view word);

    // Bit (index modulo 32) of the live mask: one atomic load, any thread.
    bool is_on(int index) const;

    // The keys of the listed cheats that are on, in index order, joined by ", "; empty when none is.
    std::string on_list() const;

    // Turns a listed cheat on or off in both masks, rewrites "cheats.cfg" and logs the change. An
    // unlisted cheat or no change does nothing and says nothing.
    void set_cheat(int index, bool on);

    // Reads "cheats.cfg" in the settings folder once at start-up, after the flags: the file's cheats
    // become the stored mask and join the live one; a flag of a cheat this game lacks is dropped with
    // a line. A missing file reads as an empty one, and so does one that cannot be read (with a line).
    void load_config(const std::filesystem::path& settings_folder);

    // The crash report's line, "cheats on (test aids, not in the save): ...\n", or an empty text when
    // no listed cheat is on. Takes no lock and allocates nothing: the crash handler reads it.
    const char* crash_summary() const;

    // Writes the game's own cheat flags for cheats 1 to 3: 1 while a cheat is on, 0 once after the
    // host's 1 is taken back; a 1 the game set itself stays. No lock, no allocation.
    void apply_frame(std::uint8_t* rdram, const GameSymbols* symbols);

    // With unlock_levels on, whether a course number (a0, as an unsigned 32-bit value) is below 10.
    bool course_open(const vexil_context& ctx) const;

    // The course-select hook: with unlock_levels on and the cursor at course 0 to 8, clears that
    // course's lock word and returns 1; else returns 0 and writes nothing.
    std::int32_t unlock_course(std::uint8_t* rdram, const GameSymbols* symbols) const;

private:
    // These three run under the lock.
    void save_config();
    void update_crash_summary();
    // The path the next write of "cheats.cfg" goes through: the file's path, ".tmp.", the steady
    // clock in nanoseconds, "." and a counter.
    std::filesystem::path next_temporary_path();

    static constexpr std::size_t kCrashTextSize = 256;
    static constexpr int kGameFlagCount = 3;

    std::atomic<std::uint32_t> live_mask_{0};
    std::atomic<std::uint32_t> stored_mask_{0};
    // Serialises reading and writing the file and the changes through set_cheat.
    std::mutex lock_;
    SettingsFile file_;
    // Written under the lock into the buffer that is not current, then published by the index, so that
    // a reader always sees a whole text.
    char crash_texts_[2][kCrashTextSize] = {};
    std::atomic<int> crash_index_{0};
    std::atomic<std::uint64_t> temporary_counter_{0};
    // For cheats 1 to 3: the host wrote 1 into the game's flag and has not taken it back yet.
    std::atomic<bool> set_by_host_[kGameFlagCount] = {};
};

// The process's cheats.
CheatState& state();

} // namespace zanth::cheats
