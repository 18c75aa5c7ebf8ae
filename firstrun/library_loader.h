// Loading the game library: its one export is handed the host record, the descriptor it returns is
// checked and becomes the payload of its code class. Also the two calls into the library that the boot
// and the audio tasks make afterwards.
#pragma once

#include "runtime/runtime_callbacks.h"
#include "vexil/game_library.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanth {

using HostRecord = vexil_host_record;
using LibraryDescriptor = vexil_library_descriptor;

} // namespace zanth

namespace zanth::firstrun {

// Loads the library, calls its initialisation function with the host record and, when the descriptor
// is of this interface and of `expected_class`, registers it as that class's payload. On failure
// returns false with one sentence in `error` (left alone on success). A loaded library is never
// unloaded, also when its descriptor is refused.
bool load_library(const std::filesystem::path& path, std::string_view expected_class, std::string& error);

// The descriptor of the last library accepted, null before.
const LibraryDescriptor* current_descriptor();

// Hands the runtime's section-address array to the library (when it asked for it). Called before any
// translated code runs.
void bind_sections();

// A host microcode that runs in place of the library's audio entry; null removes it.
void set_audio_override(drovik::rsp::microcode_t override);

// Runs the audio microcode at `microcode_address`: the override when one is set, else the library's
// entry over the signal processor's data memory. 0 (an abnormal end) when there is neither.
std::uint32_t run_audio_microcode(std::uint8_t* rdram, std::uint32_t microcode_address);

} // namespace zanth::firstrun
