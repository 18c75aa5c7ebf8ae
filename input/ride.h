// Input recording and replay ("ride" files): the start-up side. Recording and playback
// themselves are not built yet: `start_record` and `start_play` are stand-ins that refuse.
#pragma once

#include <string>
#include <string_view>

namespace zanth::ride {

// Step mode: only "1/30" is accepted; anything else records "step-unsupported-value".
bool set_step(std::string_view text);

// Whether "--ride-step 1/30" asked for step mode.
bool step_requested();

// Stand-in: recording is not built yet, so this refuses with "record-not-built".
bool start_record(std::string_view path);

// Stand-in: playback is not built yet, so this refuses with "play-not-built".
bool start_play(std::string_view path);

// The last failure word, or the recorder's status word ("off") when there was none.
std::string failure_reason();

// Told whether the game library is a live build; keeps nothing.
void set_live(bool live);

} // namespace zanth::ride
