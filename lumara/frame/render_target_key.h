// Names a render target by the framebuffer it stands for: address, width, pixel size and usage.
// The default key is empty (no target).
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

    bool isEmpty() const { return *this == RenderTargetKey(); }
    bool operator==(const RenderTargetKey&) const = default;
};

} // namespace Lumara
