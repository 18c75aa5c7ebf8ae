// Host hooks the game library calls at fixed points of the game's own code: a song load (the
// music guard), the boot screens (skipping the intro) and the name-entry screen. They find the
// game's variables in the active code class's table of game addresses; before an edition is
// active each says so once on standard error and leaves the game alone.
#pragma once

#include "gamedata/game_symbols.h"
#include "vexil/context.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zanth {

// An address in the console's 8 MiB cached window.
constexpr bool valid_guest_address(std::uint32_t address) {
    return address >= 0x8000'0000u && address < 0x8080'0000u;
}

namespace music {
// The song load of `song` whose loader record lies at `record`: finds the channels still reading
// the song's buffer and, with `guard_on`, stops them. Returns the line to print (empty when the
// hook stays silent).
std::string guard_song_load(std::uint8_t* rdram, const GameSymbols& symbols, std::uint32_t record,
                            std::uint32_t song, bool guard_on);
} // namespace music

namespace skip_intro {

// The intro-skipping state: the logged flags and the B press held for the notice.
class SkipIntro {
public:
    // True when the logos are to be skipped (with `enabled`); the first time, prints one line.
    bool logos(bool enabled, std::uint64_t game_frame);
    // Starts an 8-read B press when the memory-expansion notice is up and no press runs.
    void notice(const std::uint8_t* rdram, const GameSymbols& symbols, bool enabled,
                std::uint64_t game_frame);
    // Holds B for the first two of the press's eight reads.
    void apply_pending_press(std::uint16_t& buttons);

private:
    std::atomic<bool> logos_logged_{false};
    std::atomic<bool> notice_logged_{false};
    std::atomic<int> pending_press_{0};
};

// The game's one state, used by the hooks and the host's get-input callback.
SkipIntro& state();
// The port-0 read's buttons, with the notice press applied.
void apply_pending_press(std::uint16_t& buttons);

} // namespace skip_intro

namespace name_entry {
// What the name-entry hook tells each time the game's name-entry screen runs a frame. Input, which
// turns the stick into the D-pad there, registers it at start-up; until then the hook does nothing.
void set_listener(void (*listener)());
} // namespace name_entry

} // namespace zanth
