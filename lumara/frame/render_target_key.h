// Names a render target by the framebuffer it stands for: address, width, pixel size and usage.
// The default key is empty (no target). Maps keep only the hash of its 16 bytes.
#pragma once

#include <cstdint>

namespace Lumara {

struct RenderTargetKey {
    enum Usage : uint32_t { None = 0, Color = 1, Depth = 2 };

    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t usage = None;

    RenderTargetKey() = default;
    RenderTargetKey(uint32_t keyAddress, uint32_t keyWidth, uint32_t keySiz, uint32_t keyUsage)
        : address(keyAddress), width(keyWidth), siz(keySiz), usage(keyUsage) {}

    // No framebuffer of any size, or no use for it.
    bool isEmpty() const { return width == 0 || usage == None; }
    // XXH3-64 of the four fields as they lie in memory.
    uint64_t hash() const;
    bool operator==(const RenderTargetKey&) const = default;
};

static_assert(sizeof(RenderTargetKey) == 16);

} // namespace Lumara
