// A microcode family's command table: what each display-list opcode means under one family of RSP
// microcodes, that family's encoding of the shared constants, its reset hooks, and the flags of the
// build that was identified last. Also the description records of the microcode database and the
// setup functions that fill a family's table on its first identification.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Lumara {

class State;

// One 64-bit display-list command as guest memory holds it: two host-order words, the opcode in the
// top byte of w0.
struct DisplayList {
    uint32_t w0;
    uint32_t w1;
};

// A command handler. The cursor points at the command being run; the walk advances it by one command
// after the handler returns, so a handler that continues at address T stores T minus 8 bytes, one
// that consumes following commands leaves it on the last one consumed, and one that ends the list
// stores null.
using GBIFunction = void (*)(State* state, DisplayList** cursor);
// A family's reset at a task start or after a LOAD_UCODE made it current.
using GBIResetHook = void (*)(State* state);

// Keys of a family's shared constants.
enum class GBIConstant : uint32_t {
    MatrixModelView = 0,
    MatrixProjection = 1,
    MatrixMultiply = 2,
    MatrixLoad = 3,
    MatrixNoPush = 4,
    MatrixPush = 5, // the bits of a matrix command's parameter byte
    TextureEnable = 6,
    ShadingSmooth = 7,
    CullFront = 8,
    CullBack = 9,
    CullBoth = 10, // geometry-mode bits
};

// Family numbers: the index of a family's table in the manager.
namespace GBIType {
constexpr uint32_t None = 0; // known microcodes without interpretation: RDP commands only
constexpr uint32_t RDP = 1;  // raw RDP command lists
constexpr uint32_t F3D = 2;
constexpr uint32_t F3DGE007 = 3;
constexpr uint32_t F3DPD = 4;
constexpr uint32_t F3DWaveRace = 5;
constexpr uint32_t F3DEX = 6;
constexpr uint32_t F3DEX2 = 7;
constexpr uint32_t F3DZEX2 = 8;
constexpr uint32_t S2DEX = 9;
constexpr uint32_t S2DEX2 = 10;
constexpr uint32_t L3DEX2 = 11;
constexpr uint32_t Count = 12;
} // namespace GBIType

struct GBI {
    uint32_t type = GBIType::None; // None while the table has never been filled
    GBIResetHook taskStartHook = nullptr;
    GBIResetHook loadUCodeHook = nullptr;
    std::array<GBIFunction, 256> handlers{}; // by opcode; null: the command is ignored
    std::unordered_map<GBIConstant, uint32_t> constants;
    // Flags of the identified build, copied at every identification. lx and rej are kept for
    // completeness; nothing reads them.
    uint8_t lx = 0;
    uint8_t noN = 0;
    uint8_t rej = 0;
    uint8_t hBuild = 0;
    uint8_t pointLighting = 0;

    // The family's value of a constant; 0 when the family has none (types 0 and 1).
    uint32_t constant(GBIConstant key) const {
        auto it = constants.find(key);
        return it == constants.end() ? 0 : it->second;
    }
};

// One known microcode build.
struct GBIDescription {
    const char* name;
    uint32_t type;
    uint8_t lx;
    uint8_t noN;
    uint8_t rej;
    uint8_t hBuild;
    uint8_t pointLighting;
};

// Installs the RDP commands: in GBI form at 0xE4 to 0xFF, in raw form at 0x24 to 0x3F with the edge
// triangles at 0x08 to 0x0F; the no-op at 0x00 in both. Writes nothing else.
void gbiInstallRDPHandlers(GBI& gbi, bool gbiForm);

// Whole setups of one family each, run after the RDP commands on the family's first identification:
// handlers, constants and reset hooks (the F3D builds and the F3DEX2 variants include the setup they
// change).
void gbiSetupF3D(GBI& gbi);
void gbiSetupF3DGE007(GBI& gbi);
void gbiSetupF3DPD(GBI& gbi);
void gbiSetupF3DWaveRace(GBI& gbi);
void gbiSetupF3DEX(GBI& gbi);
void gbiSetupF3DEX2(GBI& gbi);
void gbiSetupF3DZEX2(GBI& gbi);
void gbiSetupS2DEX(GBI& gbi);
void gbiSetupS2DEX2(GBI& gbi);
void gbiSetupL3DEX2(GBI& gbi);

} // namespace Lumara
