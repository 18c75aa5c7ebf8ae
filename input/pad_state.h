// The pad state of each port that the last poll stored, and the game's reads of it: the runtime's
// get-input callback, the device presence of each channel and the console's "inputstate" line.
#pragma once

#include <cstdint>
#include <string>

namespace zanth::input {

struct PadState {
    std::uint8_t connected = 0;
    std::uint16_t buttons = 0; // console button bits
    float x = 0.0f;            // -1..1, right positive
    float y = 0.0f;            // -1..1, up positive
};

// Stores both ports' states under the pad lock and, still under it, runs `with_reads` (may be null)
// with the number of port-1 reads so far. Main thread.
void store_pad_states(const PadState& port1, const PadState& port2, void (*with_reads)(std::uint64_t reads));

// How often the game has read port 1.
std::uint64_t port1_reads();

// The game's read of a channel (0: port 1, 1: port 2): false, with zero outputs, for a channel that
// has no state. Channel 1 outside a 3D view without a second pad answers as channel 0; channel 0
// gets the scripted presses, and on the name-entry screen both get the stick as the D-pad.
bool get_pad_state(int channel, std::uint16_t& buttons, float& x, float& y);

// Channel 0 always; channel 1 when port 2's state is connected; no other.
bool port_connected(int channel);

// "in3d=%d in_control=0 b_dropped=0 cr_dropped=0 last=0x%04X last2=0x%04X": the 3D view and the
// buttons last handed to the game for each port.
std::string stats_line();

} // namespace zanth::input
