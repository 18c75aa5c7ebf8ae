// OBJ_LOADTXTR and the three load-and-draw forms of the two-dimensional microcodes: each loads an
// object texture (a palette, a block or a tile) unless its slot already holds it, and draws nothing.
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "runtime/guest_memory.h"

#include <cstring>

namespace Lumara {

namespace {

enum LoadType : uint32_t { Palette = 0x30, Block = 0x33, Tile = 0x34 };

// The texture slots that exist: sid 0, 4, 8 or 12.
constexpr uint16_t MaxSid = 12;

// The load record as the object-texture buffer holds it, in the console's byte order.
struct ObjectLoad {
    uint32_t type, image;
    uint16_t tmem, tsize, tline, sid;
    uint32_t flag, mask;
};

ObjectLoad readObjectLoad(const uint8_t* buffer) {
    const auto u16 = [buffer](uint32_t at) { return vexil::guest::read_u16(buffer, 0x80000000u | at); };
    const auto u32 = [buffer](uint32_t at) { return vexil::guest::read_u32(buffer, 0x80000000u | at); };
    return {u32(0), u32(4), u16(8), u16(10), u16(12), u16(14), u32(16), u32(20)};
}

} // namespace

void gbiObjectLoadTexture(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    RSP& rsp = *state->rsp;
    const uint32_t size = (c.w0 + 1) & 0xFF;
    const uint32_t source = rsp.fromSegmentedMasked(c.w1) & 0xFFFFF8;
    if (uint64_t{source} + size > state->rdramSize) return;
    std::memcpy(rsp.objTexture.data(), state->fromRDRAM(source), size);

    const ObjectLoad load = readObjectLoad(rsp.objTexture.data());
    if (load.sid > MaxSid) return; // no status word for it
    uint32_t& status = rsp.objLoadStatus[(load.sid >> 2) & 0x3F];
    if (load.flag == (load.mask & status)) return; // already loaded
    status = (load.flag & load.mask) | (status & ~load.mask);
    rsp.objLastLoad = 0x81;

    RDP& rdp = *state->rdp;
    rdp.setTextureImage(0, 2, static_cast<uint16_t>(load.tsize + 1), rsp.fromSegmented(load.image));
    const uint32_t e = load.tmem | ((load.type << 8) & 0xFF0000) |
                       (((uint32_t{load.tsize} + 1) & ((load.type >> 16) & 0xFF)) << 7);
    rdp.setTile(7, static_cast<uint8_t>(gbiField(e, 21, 3)), static_cast<uint8_t>(gbiField(e, 19, 2)),
                static_cast<uint16_t>(gbiField(e, 9, 9)), static_cast<uint16_t>(gbiField(e, 0, 9)), 0, 0, 0, 0, 0,
                0, 0);
    const uint32_t m = ((uint32_t{load.tsize} << 14) & 0xFFC000) | load.tline;
    const uint16_t high = static_cast<uint16_t>(gbiField(m, 12, 12)), low = static_cast<uint16_t>(gbiField(m, 0, 12));
    switch (load.type & 0x3F) {
    case Palette:
        rdp.loadTLUT(7, 0, 0, high, 0);
        break;
    case Block:
        rdp.loadBlock(7, 0, 0, high, low);
        break;
    case Tile:
        rdp.loadTile(7, 0, 0, high, low);
        break;
    default:
        break;
    }
}

} // namespace Lumara
