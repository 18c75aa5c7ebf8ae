// The core record the renderer context hands the renderer application: guest memory, the video
// registers the runtime latches, and the host's blocks for what the renderer carries but nothing here
// reads (cartridge header, RSP memories, RDP command registers).
#pragma once

#include "lumara/app/application_core.h"

#include <cstdint>

namespace zanth::gfx {

// The host's MI interrupt word, where the renderer raises its SP and DP bits; the runtime posts the
// game's completion messages itself, so nothing reads it back.
extern std::uint32_t mi_interrupt;

Lumara::ApplicationCore make_application_core(std::uint8_t* rdram, void* window);

} // namespace zanth::gfx
