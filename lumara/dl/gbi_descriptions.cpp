// The known microcode builds with their family and flags, and the lookup of a build by name that
// turns a signature file's names into descriptions.
#include "lumara/dl/gbi_manager.h"

#include <unordered_map>

namespace Lumara {

namespace {

// Keeps one table of known microcode builds and finds entries in it by exact name. The table is
// built on first use and lives until the program ends; the name index is built from it on the
// first lookup and holds pointers into it. The signature database resolves its names through that
// lookup and stores the same pointers, so the table must never be changed or rebuilt. The flag
// bits here only keep the rows short: they are distinct powers of two, so a row can combine them
// with |.
constexpr uint8_t LX = 1, NON = 2, REJ = 4, HBUILD = 8, POINT = 16;

// The name pointer is stored, not copied, so it must outlive the table; the string literals passed
// below do. Flags default to 0 for a build with none of the five traits.
GBIDescription describe(const char* name, uint32_t type, uint8_t flags = 0) {
    // The values follow the field order of GBIDescription. The five flag fields are all uint8_t,
    // so two swapped lines would still compile and silently exchange their meaning. Each test
    // reduces its bit to 0 or 1: LX | REJ is 5, which gives lx 1, noN 0, rej 1, hBuild 0 and
    // pointLighting 0.
    return {name,
            type,
            uint8_t((flags & LX) != 0),
            uint8_t((flags & NON) != 0),
            uint8_t((flags & REJ) != 0),
            uint8_t((flags & HBUILD) != 0),
            uint8_t((flags & POINT) != 0)};
}

// A name has to match the signature file's spelling to the character, including case, spaces and
// brackets. One that differs is not found, and the database then lists it among its unknown names
// instead of attaching a description to the signature.
std::vector<GBIDescription> makeDescriptions() {
    using namespace GBIType;
    // Rows are grouped by family, None first: those builds are recognised but get RDP commands
    // only. Family and flags are set by hand in each row and never parsed from the name, so a new
    // row must state both; "F3DZEX2.NoN.fifo 2.08I", for example, carries POINT, which its name
    // does not spell out.
    return {
        describe("2.0D, 04-01-96 (F3D.NoN SDK Unknown)", None, NON),
        describe("F3DTEX/A 1.23", None),
        describe("F3DFLX2.fifo 2.03F.ReJ", None, LX | REJ),
        describe("F3DAM2.fifo 2.05", None),
        describe("F3DEX2.fifo 2.08 (Cruis'n Exotica)", None),
        describe("F3DEX2.NoN.fifo 2.05 (Acclaim)", None, NON),
        describe("2.0H, 02-12-97 (S2D)", None),
        describe("2.0H, 02-12-97 (S2D Variant)", None),
        describe("2.0H, 02-12-97 (S2D.fifo)", None),
        describe("2.0H, 02-12-97 (S2D.fifo Variant)", None),
        describe("2.0D, 04-01-96 (L3D Blast Corps)", None),
        describe("L3DEX 1.00", None),
        describe("L3DEX 1.21", None),
        describe("L3DEX 1.23 (Variant)", None),
        describe("L3DEX 1.23", None),
        describe("L3DEX2.fifo 2.05 (Acclaim)", None),
        describe("ZSortp 0.33", None),

        describe("2.0D, 04-01-96 (F3D SDK 2.0E)", F3D),
        describe("2.0D, 04-01-96 (F3D SDK 2.0F)", F3D),
        describe("2.0G, 09-30-96 (F3D SDK Unknown)", F3D),
        describe("2.0H, 02-12-97 (F3D SDK Unknown)", F3D),
        describe("2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", F3D),
        describe("2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", F3D, NON),
        describe("2.0G, 09-30-96 (F3D.NoN SDK Unknown)", F3D, NON),
        describe("2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)", F3D, NON),
        describe("2.0D, 04-01-96 (F3D Blast Corps)", F3D),
        describe("2.0D, 04-01-96 (F3D.fifo SM64)", F3D),
        describe("2.0H, 02-12-97 (F3D.fifo SM64 SH/iQue)", F3D),
        describe("2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", F3D),
        describe("2.0G, 09-30-96 (F3D Freaky Boy Proto)", F3D),
        describe("2.0D, 04-01-96 (F3D WG 3D Hockey)", F3D),

        describe("SW Version: 2.0G, 09-30-96 (GE007)", F3DGE007),
        describe("SW Version: Unknown (PD)", F3DPD),
        describe("SW Version: 2.0D, 04-01-96 (Wave Race)", F3DWaveRace),

        describe("F3DEX 0.95", F3DEX),
        describe("F3DLX 0.95", F3DEX, LX),
        describe("F3DEX 0.96", F3DEX),
        describe("F3DEX 1.00", F3DEX),
        describe("F3DLP 0.96.Rej", F3DEX, LX | REJ),
        describe("F3DEX 1.21", F3DEX),
        describe("F3DEX 1.23 (Variant)", F3DEX),
        describe("F3DEX 1.21 (Variant)", F3DEX),
        describe("F3DLX 1.21", F3DEX, LX),
        describe("F3DLX 1.23 (Variant)", F3DEX, LX),
        describe("F3DLX 1.21.Rej", F3DEX, LX | REJ),
        describe("F3DLP 1.21.Rej", F3DEX, LX | REJ),
        describe("F3DLX 1.22", F3DEX, LX),
        describe("F3DEX 1.23", F3DEX),
        describe("F3DLX 1.23", F3DEX, LX),
        describe("F3DLX 1.23.Rej", F3DEX, LX | REJ),
        describe("F3DLX 1.23.Rej (Variant)", F3DEX, LX | REJ),
        describe("F3DLP 1.23.Rej", F3DEX, LX | REJ),
        describe("F3DEX.NoN 0.96", F3DEX, NON),
        describe("F3DEX.NoN 1.00", F3DEX, NON),
        describe("F3DLX.NoN 1.00", F3DEX, LX | NON),
        describe("F3DEX.NoN 1.21", F3DEX, NON),
        describe("F3DEX.NoN 1.22", F3DEX, NON),
        describe("F3DEX.NoN 1.23 (Variant)", F3DEX, NON),
        describe("F3DEX.NoN 1.21 (Variant)", F3DEX, NON),
        describe("F3DLX.NoN 1.21", F3DEX, LX | NON),
        describe("F3DLX.NoN 1.23 (Variant)", F3DEX, LX | NON),
        describe("F3DEX.NoN 1.22 (Variant)", F3DEX, NON),
        describe("F3DEX.NoN 1.23", F3DEX, NON),
        describe("F3DLX.NoN 1.23", F3DEX, LX | NON),

        describe("F3DEX2.fifo 2.03", F3DEX2),
        describe("F3DLX2.fifo 2.03.Rej", F3DEX2, LX | REJ),
        describe("F3DEX2.fifo 2.04", F3DEX2),
        describe("F3DEX2.fifo 2.04H", F3DEX2, HBUILD),
        describe("F3DEX2.fifo 2.05", F3DEX2),
        describe("F3DEX2.fifo 2.05.Rej", F3DEX2, REJ),
        describe("F3DEX2.fifo 2.06.Rej", F3DEX2, REJ),
        describe("F3DLX2.fifo 2.05.Rej", F3DEX2, LX | REJ),
        describe("F3DLX2.fifo 2.06.Rej", F3DEX2, LX | REJ),
        describe("F3DEX2.fifo 2.06", F3DEX2),
        describe("F3DEX2.fifo 2.07", F3DEX2),
        describe("F3DEX2.fifo 2.08", F3DEX2),
        describe("F3DEX2.fifo 2.08.Rej", F3DEX2, REJ),
        describe("F3DLX2.fifo 2.08.Rej", F3DEX2, LX | REJ),
        describe("F3DEX2.fifo 2.08 (POSLIGHT)", F3DEX2, POINT),
        describe("F3DEX2.xbus 2.05", F3DEX2),
        describe("F3DEX2.xbus 2.07", F3DEX2),
        describe("F3DLX2.xbus 2.07.Rej", F3DEX2, LX | REJ),
        describe("F3DEX2.xbus 2.08", F3DEX2),
        describe("F3DLX2.xbus 2.08.Rej", F3DEX2, LX | REJ),
        describe("F3DEX2.NoN.fifo 2.03", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.04", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.05", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.06", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.07", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.08", F3DEX2, NON),
        describe("F3DEX2.NoN.fifo 2.08H", F3DEX2, NON | HBUILD),
        describe("F3DEX2.NoN.xbus 2.06", F3DEX2, NON),
        describe("F3DEX2.NoN.xbus 2.08", F3DEX2, NON),

        describe("F3DZEX2.NoN.fifo 2.06H", F3DZEX2, NON),
        describe("F3DZEX2.NoN.fifo 2.08I", F3DZEX2, NON | POINT),
        describe("F3DZEX2.NoN.fifo 2.08J", F3DZEX2, NON | POINT),

        describe("S2DEX 1.03", S2DEX),
        describe("S2DEX 1.05", S2DEX),
        describe("S2DEX 1.06", S2DEX),
        describe("S2DEX 1.07", S2DEX),

        describe("S2DEX2.fifo 2.04", S2DEX2),
        describe("S2DEX2.fifo 2.05", S2DEX2),
        describe("S2DEX2.fifo 2.06", S2DEX2),
        describe("S2DEX2.fifo 2.07", S2DEX2),
        describe("S2DEX2.fifo 2.05 [Safe]", S2DEX2),
        describe("S2DEX2.fifo 2.08", S2DEX2),
        describe("S2DEX2.xbus 2.06", S2DEX2),
        describe("S2DEX2.xbus 2.08", S2DEX2),

        describe("L3DEX2.fifo 2.05", L3DEX2),
        describe("L3DEX2.fifo 2.08", L3DEX2),
    };
}

} // namespace

// Callers get a reference to the single shared table, so the address of an entry stays valid for
// as long as the program runs.
const std::vector<GBIDescription>& gbiDescriptions() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together. It is also ready for other static objects that ask for it during their own
    // construction.
    static const std::vector<GBIDescription> descriptions = makeDescriptions();
    return descriptions;
}

// Returns null for a name that is not in the table, so the result has to be tested before use. The
// caller does not own the entry.
const GBIDescription* findGBIDescription(const std::string& name) {
    // The lambda runs only on the first lookup; later calls go straight to the finished index.
    static const std::unordered_map<std::string, const GBIDescription*> byName = [] {
        std::unordered_map<std::string, const GBIDescription*> map;
        // The loop variable must stay a reference: with a copy, the stored address would be that
        // of a temporary that is gone after each pass.
        for (const GBIDescription& description : gbiDescriptions()) {
            // The key is a std::string made from the literal, so names compare by content and not
            // by pointer. Should a name appear twice, emplace keeps the first row and ignores the
            // later one.
            map.emplace(description.name, &description);
        }
        return map;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

} // namespace Lumara
