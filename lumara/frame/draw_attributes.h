// The set of draw attributes (numbered pieces of RSP and RDP render state that a draw call takes)
// changed since the pending draw call took its values: bit i set means attribute i changed. The
// display-list side marks and names the attributes; draw calls carry the set.
#pragma once

#include <cstdint>

namespace Lumara {

struct DrawAttributes {
    uint32_t value = 0;

    // Attributes 0 to 27: what a reset of the pending draw call marks.
    static constexpr uint32_t allAttributes = 0x0FFFFFFF;

    static DrawAttributes fromValue(uint32_t raw) { return DrawAttributes{raw}; }
    void clear() { value = 0; }
    void reset() { value = 0; }
    void set(uint32_t attribute) { value |= 1u << attribute; }
    bool isSet(uint32_t attribute) const { return (value >> attribute) & 1; }
    bool any() const { return value != 0; }

    bool operator==(const DrawAttributes&) const = default;
};

} // namespace Lumara
