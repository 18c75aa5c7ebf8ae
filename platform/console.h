// Console helpers. Linux needs no console attachment, code page or timer resolution,
// and the Windows-only audio-driver and DPI hints are left unset.
#pragma once

namespace zanth::platform {

// Called first by main. Does nothing on Linux: standard streams are inherited as they are.
void setup_console();

// Whether the descriptor (0, 1 or 2) is open and refers to a file of a known type.
bool std_handle_usable(int descriptor);

} // namespace zanth::platform
