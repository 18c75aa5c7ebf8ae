// Stand-in until the section tables land: the array through which translated code finds where each
// section lies. The real declaration joins runtime/overlays.h; this header then goes away.
#pragma once

#include <cstdint>

namespace vexil::overlays {

// One guest address per section slot. The stand-in has no sections and gives null.
std::uint32_t* section_addresses();

} // namespace vexil::overlays
