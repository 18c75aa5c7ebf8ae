// A command table carrying only the microcode bits the geometry state takes from an identified
// microcode, for tests that drive the geometry state without identifying one.
#pragma once

#include "lumara/dl/gbi.h"
#include "lumara/dl/rsp.h"

#include <cstdint>

namespace lumara_test {

inline void setMicrocodeBits(Lumara::RSP& rsp, uint32_t cullBoth, uint32_t cullFront, uint32_t projection,
                             uint32_t load, uint32_t push, uint32_t shadingSmooth) {
    Lumara::GBI gbi;
    gbi.constants = {{Lumara::GBIConstant::CullBoth, cullBoth},         {Lumara::GBIConstant::CullFront, cullFront},
                     {Lumara::GBIConstant::MatrixProjection, projection}, {Lumara::GBIConstant::MatrixLoad, load},
                     {Lumara::GBIConstant::MatrixPush, push},           {Lumara::GBIConstant::ShadingSmooth, shadingSmooth}};
    rsp.setGBI(&gbi);
}

} // namespace lumara_test
