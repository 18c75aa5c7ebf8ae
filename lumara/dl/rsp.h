// The geometry processor's state between display-list commands: segments, the modelview and
// projection stacks with their combined matrix, viewports, lights, look-at, fog, the geometry and
// other-mode stacks, texture settings, vertex slots and the matrix-group tags frame interpolation
// matches transforms by. One per renderer state, used only on the thread that runs graphics tasks.
#pragma once

#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/matrix4.h"
#include "lumara/frame/transform_group.h"

#include <array>
#include <cstdint>

namespace Lumara {

struct GBI;
class State;
class Workload;
struct DisplayList;

// The interpolation tag of a modelview or projection level.
using MatrixGroup = TransformGroup;

class RSP {
public:
    static constexpr int32_t ModelViewDepth = 32;
    static constexpr int32_t StackDepth = 16;
    static constexpr int32_t GroupDepth = 256;
    static constexpr uint32_t LightSlots = 8;
    static constexpr uint32_t VertexSlots = 256;

    struct Viewport {
        float scale[3] = {};
        float translate[3] = {};
    };
    struct OtherMode {
        uint32_t low = 0;
        uint32_t high = 0;
    };
    struct VertexOverride {
        uint32_t address = 0;
        uint32_t baseAddress = 0;
        bool enabled = false;
    };
    // Host-order words as guest memory holds them.
    using RawVertex = std::array<uint32_t, 4>;
    using RawLight = std::array<uint32_t, 4>;

    explicit RSP(State* owner);

    // Before every graphics task; ends with resetExtendedState.
    void reset();
    // The per-frame extended settings back to their initial values (also after every full sync).
    void resetExtendedState();

    // Address translation; results are offsets from the RDRAM base.
    uint32_t fromSegmented(uint32_t address) const;
    uint32_t maskAddress(uint32_t address) const;
    uint32_t fromSegmentedMasked(uint32_t address) const;
    uint32_t maskAddress4(uint32_t address) const;
    uint32_t fromSegmentedMasked4(uint32_t address) const;
    void setSegment(uint32_t index, uint32_t base);

    // The identified microcode's near-plane and point-lighting flags and its bits for culling, matrix
    // parameters and smooth shading.
    void setGBI(const GBI* gbi);
    // Flushes the pending draw call first when the value changes.
    void setNoN(bool value);
    // The microcode lights a light with a nonzero constant attenuation as a point light.
    void setPointLighting(bool on) { pointLightingFlag = on; }

    // Matrices.
    void applyMatrix(const float m[16], uint32_t address, uint8_t params);
    void setMatrix(uint32_t address, uint8_t params);      // console fixed-point layout
    void setMatrixFloat(uint32_t address, uint8_t params); // 16 host-order floats
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void insertMatrix(uint32_t offset, uint32_t value);
    void forceMatrix(uint32_t address);
    void setModelViewProjChanged(bool changed) { modelViewProjChanged = changed; }
    void computeModelViewProj();
    void setViewAdjust(uint32_t address);
    void setProjectionAdjust(uint32_t address);

    // Viewports.
    void setViewport(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportFromCommand(uint32_t address);
    void setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    void setClipRatio(uint8_t index, int16_t value);
    void setClipRatios(int16_t ratio);

    // Lights, look-at, fog.
    void setLight(uint8_t index, uint32_t address);
    void setLightColor(uint8_t index, uint32_t color);
    void setLightCount(uint8_t count);
    void setLookAt(uint8_t index, uint32_t address);
    void setLookAtVectors(const float x[3], const float y[3]);
    void setFog(int16_t multiplier, int16_t offset);
    void noOperation() {}

    // Modes.
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    void setGeometryMode(uint32_t bits);
    void clearGeometryMode(uint32_t bits);
    void modifyGeometryMode(uint32_t keep, uint32_t set);
    void pushGeometryMode();
    void popGeometryMode();
    void setObjRenderMode(uint32_t mode);
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeLow(uint8_t length, uint8_t shift, uint32_t data);
    void setOtherModeHigh(uint8_t length, uint8_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT);

    // Images: the address translated, then handed to the rasteriser state.
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);

    // Vertex commands: count vertices from the segmented address into the slots from destination on,
    // processed into the workload's per-vertex lists. Nothing happens when they would pass slot 255
    // or the array leaves RDRAM. 16-byte vertices; 12-byte vertices whose colour comes from the table
    // at vertexColorAddress; 24-byte vertices that carry their position in the previous frame.
    void loadVertices(uint32_t address, uint32_t count, uint32_t destination);
    void loadIndexedColorVertices(uint32_t address, uint32_t count, uint32_t destination);
    void loadVertexDeltas(uint32_t address, uint32_t count, uint32_t destination);
    // Changes one attribute of a loaded vertex (where: 0x10 colour, 0x14 texture coordinate, 0x18
    // screen x and y, 0x1C screen z); a vertex that a triangle already used is copied first.
    void modifyVertex(uint16_t slot, uint16_t where, uint32_t value);
    // Appends one triangle to the pending draw call: vertex slots, or with raw workload vertices.
    void drawTriangle(uint32_t i0, uint32_t i1, uint32_t i2, bool raw = false);
    // Records the current projection (and, when it or the viewport changed, its matrices and
    // viewport) in the current framebuffer pair with the kind (1 perspective, 2 orthographic).
    void addProjection(uint32_t kind);
    // 1 when the top projection part is a perspective, else 2.
    uint32_t projectionKind() const;
    // A degenerate triangle at the slot's vertex whose draw call opens a marker region; endMarker
    // closes it at the same vertex.
    void beginMarker(uint8_t slot);
    void endMarker();

    // Conditional branches on a loaded vertex: the cursor moves to one command before the target
    // when the test holds (or branches are forced); otherwise it is left alone.
    void branchZ(uint32_t address, uint16_t slot, uint32_t depthValue, DisplayList** cursor);
    void branchW(uint32_t address, uint16_t slot, uint32_t wValue, DisplayList** cursor);
    void setForceBranch(bool value) { forceBranch = value; }

    // Matrix groups. The settings are decompose to editable in MatrixGroup's order.
    struct GroupSettings {
        uint8_t decompose, position, rotation, scale, skew, perspective, vertices, texcoords, tile, lookAt,
            order, aspect, editable;
    };
    void setMatrixGroup(uint32_t idOrAddress, bool push, bool projection, const GroupSettings& settings,
                        bool byAddress, bool editAddress);
    void popMatrixGroup(uint8_t count, bool projection);

    void setVertexOverride(bool enabled, uint32_t slot, uint32_t address, uint32_t baseAddress);
    void setVertexColorAddress(uint32_t address) { vertexColorAddress = fromSegmentedMasked(address); }

    State* state = nullptr;
    std::array<Matrix4, ModelViewDepth> modelViewStack{};
    std::array<uint32_t, ModelViewDepth> modelViewSegmentedAddress{};
    std::array<uint32_t, ModelViewDepth> modelViewPhysicalAddress{};
    int32_t modelViewStackSize = 1;
    std::array<Matrix4, StackDepth> projectionViewStack{};
    std::array<Matrix4, StackDepth> projectionPartStack{};
    std::array<Matrix4, StackDepth> projectionStack{};
    std::array<Matrix4, StackDepth> invProjectionStack{};
    std::array<uint32_t, StackDepth> projectionSegmentedAddress{};
    std::array<uint32_t, StackDepth> projectionPhysicalAddress{};
    int32_t projectionStackSize = 1;
    uint16_t projectionIndex = 0;
    uint16_t transformIndex = 0;
    uint16_t fogIndex = 0;
    uint16_t lightIndex = 0;
    uint16_t lookAtIndex = 0;
    uint8_t lightCount = 0;
    bool projectionChanged = false;
    bool invProjectionValid = false;
    bool viewportChanged = false;
    Matrix4 modelViewProj{};
    bool modelViewProjChanged = false;
    bool modelViewProjForced = false;
    int32_t projectionPairIndex = -1;
    std::array<Viewport, StackDepth> viewportStack{};
    int32_t viewportStackSize = 1;
    std::array<int16_t, 4> clipRatios{}; // negative x, negative y, positive x, positive y
    std::array<RawVertex, VertexSlots> vertices{};
    std::array<uint32_t, VertexSlots> vertexIndices{};
    std::array<uint64_t, VertexSlots / 64> usedVertices{};
    std::array<RawLight, LightSlots> lights{};
    uint32_t lightNumber = 0; // index of the ambient light; lights 0 to lightNumber form the set
    uint32_t fogRecordIndex = 0;
    uint32_t lightRecordIndex = 0;
    uint32_t lightRecordCount = 0;
    uint32_t lookAtRecordIndex = 0;
    uint32_t vertexColorAddress = 0;
    bool fogChanged = false;
    bool lightsChanged = false;
    bool lookAtChanged = false;
    float lookAtX[3] = {};
    float lookAtY[3] = {};
    std::array<OtherMode, StackDepth> otherModeStack{};
    int32_t otherModeStackSize = 1;
    std::array<uint32_t, StackDepth> geometryModeStack{};
    int32_t geometryModeStackSize = 1;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t textureOn = 0;
    uint16_t textureScaleS = 0;
    uint16_t textureScaleT = 0;
    uint32_t objRenderMode = 0;
    // The object-texture loads of the two-dimensional microcodes: the last load record, one status
    // word per texture slot and the last-load marker (0x80 after a reset, 0x81 after a load).
    std::array<uint8_t, 256> objTexture{};
    std::array<uint32_t, 4> objLoadStatus{};
    uint8_t objLastLoad = 0;
    float fogMultiplier = 0.0f;
    float fogOffset = 0.0f;
    bool noN = false;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontMask = 0;
    uint32_t projectionFlag = 0;
    uint32_t loadFlag = 0;
    uint32_t pushFlag = 0;
    uint32_t shadingSmoothFlag = 0;
    bool pointLightingFlag = false;
    std::array<uint32_t, 16> segments{};
    uint16_t extendedViewportOrigin = 2048;
    int16_t extendedViewportOffsetX = 0;
    int16_t extendedViewportOffsetY = 0;
    std::array<uint16_t, StackDepth> viewportOrigins{};
    uint8_t markerType = 0; // 0 none, 1 a marker region opens, 2 it closes
    uint32_t markerVertex = 0;
    std::array<MatrixGroup, GroupDepth> modelViewGroupStack{};
    int32_t modelViewGroupStackSize = 1;
    bool modelViewGroupChanged = false;
    uint32_t modelViewGroupIndex = 0;
    std::array<MatrixGroup, GroupDepth> projectionGroupStack{};
    int32_t projectionGroupStackSize = 1;
    bool projectionGroupChanged = false;
    uint32_t projectionGroupIndex = 0;
    Matrix4 viewAdjust{};       // A: after the modelview of every world transform
    Matrix4 projectionAdjust{}; // B: after A
    Matrix4 combinedAdjust{};
    float normalAdjust[3][4] = {}; // turns light and look-at directions
    Matrix4 invViewAdjust{};
    Matrix4 invProjectionAdjust{};
    Matrix4 invCombinedAdjust{};
    std::array<VertexOverride, 2> vertexOverrides{}; // 0 positions, 1 velocities
    bool forceBranch = false;

private:
    // The part of a vertex load after the raw vertices are in their slots: transforms, projection,
    // light, fog and look-at records, the per-vertex lists, overrides, clip and screen positions and
    // texture coordinates. vertexSize and sourceOffset locate the array for the overrides;
    // velocities, when given, holds three floats per vertex.
    void processVertices(uint32_t sourceOffset, uint32_t vertexSize, uint32_t count, uint32_t destination,
                         const float* velocities);
    void appendWorldTransform(Workload& workload);
    // The light, fog and look-at records the geometry mode asks for (appended again only after a
    // change) and the indices the next vertices carry.
    void appendRecords(Workload& workload);
    void appendLights(Workload& workload);
    void applyVertexOverride(Workload& workload, uint32_t which, uint32_t sourceOffset, uint32_t vertexSize,
                             uint64_t firstVertex, uint32_t count);
    // The top viewport as clip ratios widen it, in quarter pixels.
    FixedRect viewportRect() const;
    // The cursor moves to the command before the address.
    void branch(uint32_t address, DisplayList** cursor) const;
    // The workload vertex of a slot, or false when the slot holds none of this workload's vertices.
    bool slotVertex(uint32_t slot, uint64_t& vertex) const;
    // Whether size bytes from the RDRAM offset lie inside RDRAM.
    bool readable(uint32_t offset, uint32_t size) const;
    // Reads 16 host-order floats; false (matrix untouched) outside RDRAM.
    bool readFloatMatrix(uint32_t address, float out[16]) const;
    bool readFixedMatrix(uint32_t address, float out[16]) const;
    void setAdjust(uint32_t address, Matrix4& adjust, Matrix4& inverse);
    void syncOtherMode();
};

} // namespace Lumara
