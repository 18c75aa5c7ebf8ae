// Stand-in for the geometry state: only the fields the renderer state copies into draw calls (the
// current geometry mode, the light set's size, the object render mode, the marker, the microcode's
// cull and smooth-shading bits and the texture command's settings), each at its reset value. The
// geometry state with its matrices, vertices and commands replaces this file; the state reaches it
// the same way.
#pragma once

#include <array>
#include <cstdint>

namespace Lumara {

class State;

class RSP {
public:
    static constexpr int32_t StackDepth = 16;

    explicit RSP(State* owner) : state(owner) {}

    void reset();
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }

    State* state = nullptr;
    uint32_t lightNumber = 0; // index of the ambient light; lights 0 to lightNumber form the set
    std::array<uint32_t, StackDepth> geometryModeStack{};
    int32_t geometryModeStackSize = 1;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t textureOn = 0;
    uint32_t objRenderMode = 0;
    bool noN = false;
    uint32_t cullBothMask = 0;
    uint32_t shadingSmoothFlag = 0;
    uint8_t markerType = 0; // 0 none, 1 a marker region opens, 2 it closes
    uint32_t markerVertex = 0;
};

} // namespace Lumara
