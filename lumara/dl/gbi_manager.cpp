/*
 * Picks the command table for a task by hashing the start of its text and data segments and
 * looking for a build that both digests name. Each segment is matched on its own, then the two
 * description lists are intersected, and the winning description selects an entry of gbis by
 * family. That entry gets its handlers on first use, the common RDP ones before the family's own,
 * while the per-build flags are written again at each identification. When a segment has no match,
 * the name found in the data segment is printed and the caller gets null.
 */
#include "lumara/dl/gbi_manager.h"

#include "lumara/dl/extended_commands.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace Lumara {

namespace {

// XXH3_createState allocates the state, so it has to go back through XXH3_freeState and not
// through delete.
struct XXH3StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// Hashes the segment at offset once, in growing prefixes, against signatures sorted by size; returns
// the index of the last (so the largest) signature whose digest matches, or -1. Probe records print
// the running digest. Bytes past the end of RDRAM are never read: a signature longer than what is
// left of RDRAM cannot match.
int32_t matchSegment(const std::vector<GBISignature>& signatures, RDRAMView rdram, uint32_t offset) {
    // Zero for an offset outside RDRAM, so the loop stops at the first signature that has a size.
    const uint64_t available = offset < rdram.size ? rdram.size - offset : 0;
    std::unique_ptr<XXH3_state_t, XXH3StateDeleter> hashState(XXH3_createState());
    XXH3_64bits_reset(hashState.get());
    // An offset outside RDRAM falls back to the base, which avoids forming an out-of-range
    // pointer; available is 0 then, so nothing is read through it.
    const uint8_t* source = rdram.rdram + (offset < rdram.size ? offset : 0);
    uint32_t hashedBytes = 0;
    XXH64_hash_t digest = 0;
    int32_t matched = -1;
    for (size_t i = 0; i < signatures.size(); i++) {
        const GBISignature& signature = signatures[i];
        // The ascending order makes every later signature at least as large, so the search can end
        // here.
        if (signature.size > available) {
            break;
        }
        // Only the new bytes are hashed: after a size of 0x800, a size of 0x1000 adds another
        // 0x800. Signatures of equal size reuse the digest. In an unsorted list a smaller size
        // would be compared with the digest of a longer prefix.
        if (signature.size > hashedBytes) {
            XXH3_64bits_update(hashState.get(), source, signature.size - hashedBytes);
            source += signature.size - hashedBytes;
            hashedBytes = signature.size;
            digest = XXH3_64bits_digest(hashState.get());
        }
        if (signature.hash == digest) {
            matched = static_cast<int32_t>(i);
        }
        if (signature.hash == GBISignature::ProbeHash) {
            std::printf("HASH: 0x%016" PRIX64 "ULL SIZE: 0x%X\n", static_cast<uint64_t>(digest), hashedBytes);
        }
    }
    return matched;
}

// The last description of the text signature that the data signature also names.
const GBIDescription* sharedDescription(const GBISignature& text, const GBISignature& data) {
    const GBIDescription* result = nullptr;
    for (const GBIDescription* description : text.descriptions) {
        // Compares addresses, not names, so both lists must point to the same description objects.
        // With text naming A, B, C and data naming B, A, the result is B: the order of the text
        // list decides.
        if (std::find(data.descriptions.begin(), data.descriptions.end(), description) != data.descriptions.end()) {
            result = description;
        }
    }
    return result;
}

void runFamilySetup(GBI& gbi, uint32_t type) {
    switch (type) {
    case GBIType::F3D: gbiSetupF3D(gbi); break;
    case GBIType::F3DGE007: gbiSetupF3DGE007(gbi); break;
    case GBIType::F3DPD: gbiSetupF3DPD(gbi); break;
    case GBIType::F3DWaveRace: gbiSetupF3DWaveRace(gbi); break;
    case GBIType::F3DEX: gbiSetupF3DEX(gbi); break;
    case GBIType::F3DEX2: gbiSetupF3DEX2(gbi); break;
    case GBIType::F3DZEX2: gbiSetupF3DZEX2(gbi); break;
    case GBIType::S2DEX: gbiSetupS2DEX(gbi); break;
    case GBIType::S2DEX2: gbiSetupS2DEX2(gbi); break;
    case GBIType::L3DEX2: gbiSetupL3DEX2(gbi); break;
    // A type without a setup of its own keeps just the RDP handlers installed before.
    default: break;
    }
}

// Prints what the data segment says about itself, to help add an unknown microcode: its name after
// "RSP" and, for the later builds, the text size it names.
void printNameDiagnostics(RDRAMView rdram, uint32_t dataAddress) {
    constexpr uint32_t scanBytes = 2048;
    if (dataAddress >= rdram.size) {
        return;
    }
    // Rounded down to whole words, because the swapped index below can reach three bytes ahead of
    // i.
    const uint32_t length = std::min<uint64_t>(scanBytes, rdram.size - dataAddress) & ~3u;
    std::string console(length, '\0');
    for (uint32_t i = 0; i < length; i++) {
        // RDRAM holds the bytes of each 32-bit word in reverse, so index 0 reads byte 3 and index
        // 3 reads byte 0.
        console[i] = static_cast<char>(rdram.rdram[dataAddress + (i ^ 3)]);
    }
    const size_t start = console.find("RSP");
    if (start == std::string::npos) {
        return;
    }
    size_t end = start;
    // The name runs up to the first byte of value 10 or less, such as a line feed or a zero. The
    // cast keeps bytes from 0x80 up from counting as negative.
    while (end < console.size() && static_cast<uint8_t>(console[end]) > 10) {
        end++;
    }
    const std::string_view name(console.data() + start, end - start);
    if (name.empty()) {
        return;
    }
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());

    // Summed in 64 bits so that a large address cannot wrap around and pass the check.
    auto readable = [&](uint32_t dataOffset, uint32_t bytes) {
        return uint64_t(dataAddress) + dataOffset + bytes <= rdram.size;
    };
    auto word = [&](uint32_t dataOffset) {
        uint32_t value;
        std::memcpy(&value, rdram.rdram + dataAddress + dataOffset, sizeof(value));
        return value;
    };
    // The two halves of a word are swapped in RDRAM, hence the flipped bit 1: offset 0x414 is read
    // at 0x416, which the 8 bytes checked from 0x410 cover.
    auto half = [&](uint32_t dataOffset) {
        uint16_t value;
        std::memcpy(&value, rdram.rdram + dataAddress + (dataOffset ^ 2), sizeof(value));
        return value;
    };
    const bool laterBuild = name.size() > 4 && name.find("2.") != std::string_view::npos;
    if (laterBuild && name.find("F3DEX") != std::string_view::npos && readable(0x410, 8)) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x410) + half(0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", static_cast<uint32_t>(half(0x380)));
    }
    if (laterBuild && name.find("S2DEX") != std::string_view::npos && readable(0x31C, 8)) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x31C) + half(0x320) + 1);
    }
}

} // namespace

// The manager keeps a reference to the database, which must therefore outlive it.
GBIManager::GBIManager(const GBIDatabase& signatureDatabase) : database(signatureDatabase) {
    gbiRegisterExtendedHandlers();
}

GBI* GBIManager::identifyGBI(RDRAMView rdram, uint32_t textAddress, uint32_t dataAddress) {
    const int32_t textIndex = matchSegment(database.text, rdram, textAddress);
    const int32_t dataIndex = matchSegment(database.data, rdram, dataAddress);
    if (textIndex < 0 || dataIndex < 0) {
        std::fprintf(stderr, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        printNameDiagnostics(rdram, dataAddress);
        return nullptr;
    }
    const GBIDescription* description = sharedDescription(database.text[textIndex], database.data[dataIndex]);
    if (description == nullptr) {
        std::fprintf(stderr, "Unable to find a GBI that is shared between the text and data segment. Is the GBI database configured incorrectly?\n");
        return nullptr;
    }
    GBI& gbi = gbis[description->type];
    // Builds of one family share this entry, so its handlers are installed once. The RDP handlers
    // go first because family setups replace some of them, such as the image commands.
    if (gbi.type == GBIType::None) {
        gbi.type = description->type;
        gbiInstallRDPHandlers(gbi, true);
        runFamilySetup(gbi, description->type);
    }
    // Set on every call, since another build of the same family may have left its flags here. A
    // table pointer handed out earlier sees the change too.
    gbi.lx = description->lx;
    gbi.noN = description->noN;
    gbi.rej = description->rej;
    gbi.hBuild = description->hBuild;
    gbi.pointLighting = description->pointLighting;
    // Reached on success alone: a failed identification leaves the previous build in place.
    identified = description;
    return &gbi;
}

GBI* GBIManager::getRDPGBI() {
    GBI& gbi = gbis[GBIType::RDP];
    // The type doubles as the "already filled" mark. This table uses the raw opcodes and gets no
    // family setup.
    if (gbi.type != GBIType::RDP) {
        gbi.type = GBIType::RDP;
        gbiInstallRDPHandlers(gbi, false);
    }
    return &gbi;
}

GBIFunction GBIManager::getExtendedFunction() const {
    return gbiExtendedDispatch;
}

} // namespace Lumara
