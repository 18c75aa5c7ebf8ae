/*
 * Hashes and compares draw-call keys and converts keys and masks to and from JSON. The hash runs
 * over a byte buffer built field by field, while the inclusion test looks only at the texture
 * hashes and ignores their positions. Both readers fill a scratch record and assign it last, so a
 * JSON error leaves the caller's record as it was.
 */
#include "lumara/presets/draw_call_key.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include <vector>

namespace Lumara {

namespace {

// Writes the lowest byte first whatever the host's byte order, and returns the position after the
// last byte: 0x11223344 becomes 44 33 22 11.
template <class Word> uint8_t* putLittleEndian(uint8_t* out, Word word) {
    for (size_t i = 0; i < sizeof(Word); ++i) *out++ = uint8_t(word >> (8 * i));
    return out;
}

} // namespace

uint64_t DrawCallKey::hash() const {
    // Eight 64-bit hashes and five 32-bit words, 84 bytes; a new field must enlarge this buffer as
    // well as join the writes below.
    uint8_t bytes[8 * 8 + 5 * 4];
    uint8_t* out = bytes;
    for (uint64_t tmemHash : tmemHashes) out = putLittleEndian(out, tmemHash);
    for (uint32_t word : {combineL, combineH, otherModeL, otherModeH, geometryMode})
        out = putLittleEndian(out, word);
    return XXH3_64bits(bytes, sizeof bytes);
}

bool DrawCallKey::hashesIncludedIn(const DrawCallKey& other) const {
    for (uint64_t wanted : tmemHashes) {
        // A zero here is skipped, but in the other key it ends the search: {A, 0, B} is included
        // in {B, A}, while {B} is not included in {A, 0, B}. Duplicates may match the same
        // candidate.
        if (wanted == 0) continue;
        bool found = false;
        for (uint64_t candidate : other.tmemHashes) {
            if (candidate == 0) break;
            if (candidate == wanted) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

DrawCallMask DrawCallMask::allSet() {
    return DrawCallMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, ~0ull};
}

void to_json(nlohmann::json& out, const DrawCallKey& key) {
    out = nlohmann::json{{"tmemHashes", key.tmemHashes}, {"combineL", key.combineL},
                         {"combineH", key.combineH},     {"otherModeL", key.otherModeL},
                         {"otherModeH", key.otherModeH}, {"geometryMode", key.geometryMode}};
}

void from_json(const nlohmann::json& in, DrawCallKey& key) {
    DrawCallKey read;
    if (in.is_object() && in.contains("textureHashes")) {
        // The old array's values are not read. All ones is non-zero, so hashesIncludedIn will look
        // for it in the other key.
        read.tmemHashes.fill(~0ull);
    } else {
        const auto hashes = in.value("tmemHashes", std::vector<uint64_t>());
        // Entries past the eighth are ignored; a shorter array leaves the remaining hashes 0.
        for (size_t i = 0; i < hashes.size() && i < read.tmemHashes.size(); ++i)
            read.tmemHashes[i] = hashes[i];
    }
    if (in.is_object() && in.contains("combine")) {
        const uint64_t combine = in.at("combine").get<uint64_t>();
        // The combined form wins over separate words: 0x1111111122222222 gives combineL 0x22222222
        // and combineH 0x11111111.
        read.combineL = uint32_t(combine);
        read.combineH = uint32_t(combine >> 32);
    } else {
        read.combineL = in.value("combineL", 0u);
        read.combineH = in.value("combineH", 0u);
    }
    read.otherModeL = in.value("otherModeL", 0u);
    read.otherModeH = in.value("otherModeH", 0u);
    read.geometryMode = in.value("geometryMode", 0u);
    key = read;
}

void to_json(nlohmann::json& out, const DrawCallMask& mask) {
    out = nlohmann::json{{"otherModeL", mask.otherModeL},
                         {"otherModeH", mask.otherModeH},
                         {"geometryMode", mask.geometryMode},
                         {"attribute", mask.attribute}};
}

void from_json(const nlohmann::json& in, DrawCallMask& mask) {
    DrawCallMask read;
    read.otherModeL = in.value("otherModeL", 0u);
    read.otherModeH = in.value("otherModeH", 0u);
    read.geometryMode = in.value("geometryMode", 0u);
    // The default's type sets the type that is read, so it must be 64 bits wide to keep the mask's
    // upper half.
    read.attribute = in.value("attribute", uint64_t(0));
    mask = read;
}

} // namespace Lumara
