// What a draw-call preset matches a draw call by: the TMEM hashes of its tiles by position, its
// colour-combiner, other-mode and geometry-mode words; and the mask of which tests a preset runs.
//
// JSON forms: a key is {"tmemHashes": [8 numbers], "combineL", "combineH", "otherModeL",
// "otherModeH", "geometryMode"}, a mask {"otherModeL", "otherModeH", "geometryMode", "attribute"},
// written as unsigned numbers, any number accepted on reading, 0 for a missing key. Older files give
// a key "textureHashes" (read as eight hashes of all ones) or "combine" (both combiner words in one
// 64-bit number, the low word first).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>

namespace Lumara {

struct DrawCallKey {
    std::array<uint64_t, 8> tmemHashes = {}; // by tile position; 0 = no hash there
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;

    // XXH3-64 with seed 0 over the fields in order, as little-endian words (84 bytes). Serves only the
    // in-memory match cache.
    uint64_t hash() const;
    bool operator==(const DrawCallKey& other) const = default;
    // Whether every non-zero hash of this key appears in `other` before `other`'s first zero hash.
    bool hashesIncludedIn(const DrawCallKey& other) const;
};

// The bits of `DrawCallMask::attribute` that select a test, numbered as the renderer's draw
// attributes; every other bit is ignored.
namespace DrawCallTest {
enum Bits : uint64_t {
    Combine = 1ull << 7,
    Texture = 1ull << 8,
    OtherMode = 1ull << 9,
    GeometryMode = 1ull << 11,
};
} // namespace DrawCallTest

struct DrawCallMask {
    uint32_t otherModeL = 0; // bits that must equal the preset key's
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint64_t attribute = 0; // DrawCallTest bits

    bool operator==(const DrawCallMask& other) const = default;
    // Every test on, every word compared whole.
    static DrawCallMask allSet();
};

void to_json(nlohmann::json& out, const DrawCallKey& key);
void from_json(const nlohmann::json& in, DrawCallKey& key);
void to_json(nlohmann::json& out, const DrawCallMask& mask);
void from_json(const nlohmann::json& in, DrawCallMask& mask);

} // namespace Lumara
