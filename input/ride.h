// Input recording and replay ("ride" files). Recording and playback themselves are not built yet:
// the operations below are stand-ins that refuse to start, report the ride as off and leave every
// controller read as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zanth::ride {

// Step mode: only "1/30" is accepted; anything else records "step-unsupported-value".
bool set_step(std::string_view text);

// Whether "--ride-step 1/30" asked for step mode.
bool step_requested();

// Stand-in: recording is not built yet, so this refuses with "record-not-built".
bool start_record(std::string_view path);

// Stand-in: a step text other than "1/30" refuses with "step-unsupported-value", any other with
// "record-not-built".
bool start_record_stepped(std::string_view path, std::string_view step);

// Stand-in: playback is not built yet, so this refuses with "play-not-built".
bool start_play(std::string_view path);

// Ends the ride; stand-in: none ever runs.
void stop();

// Requests (true) or releases the capture hold; stand-in: the request is kept, but no ride ever ends
// into a hold.
void set_hold(bool hold);

// The ride's report, "mode=... hold=... request=... path=...".
std::string status_line();

// The last failure word, or the recorder's status word ("off") when there was none.
std::string failure_reason();

// Told whether the game library is a live build; keeps nothing.
void set_live(bool live);

// The hook on every read of the first port, which a ride records or replaces; stand-in: the read
// passes unchanged.
void on_pad_read(std::uint8_t& answered, std::uint16_t& buttons, float& stick_x, float& stick_y);

} // namespace zanth::ride
