// The shader description: its hash against xxhsum's XXH3-64 of the same 20 bytes, the HLSL text, and
// the specialisation constants.
#include "lumara/shaders/shader_description.h"
#include "tests/host/temp_folder.h"
#include "tests/support/xxhsum_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace shader_description_test {

using Lumara::ShaderDescription;

// xxhsum's XXH3-64 of the description's five words as a little-endian 20-byte file.
uint64_t xxhsumOf(const ShaderDescription& description) {
    // The folder is created once and kept for later calls. Each call truncates and rewrites the
    // same file, so a result must be taken before the next description is written.
    static zanth_test::TempFolder folder;
    const std::filesystem::path path = folder.path() / "description.bin";
    {
        // The inner scope closes the stream, which flushes the twenty bytes to disk before xxhsum
        // opens the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (uint32_t word :
             {description.ccL, description.ccH, description.omL, description.omH, description.flags}) {
            // Shifting puts the low byte first whatever the host's byte order: 0x00FC9A61 is
            // written as 61 9A FC 00.
            const char bytes[4] = {char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
            out.write(bytes, 4);
        }
    }
    return zanth_test::xxhsumOfFile(path);
}

TEST(ShaderDescription, HashIsXXH3OfTheTwentyBytes) {
    // A literal value pins the default description without running the tool; the loop below then
    // compares the same description, as its first case, with xxhsum's own output.
    EXPECT_EQ(ShaderDescription().hash(), 0x16773ceb7fe497b1u) << "xxhsum -H3 of 20 zero bytes";
    const ShaderDescription cases[] = {
        {},
        {1, 2, 3, 4, 5},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x00FC9A61, 0xFF7FFFFF, 0x0C184240, 0xEF182C00, 0x88000009},
    };
    for (const ShaderDescription& description : cases) {
        EXPECT_EQ(description.hash(), xxhsumOf(description)) << description.toRenderParamsText();
    }
}

TEST(ShaderDescription, AnyWordChangesTheKey) {
    const ShaderDescription base{0x00FC9A61, 0xFF7FFFFF, 0x0C184240, 0xEF182C00, 0x08000009};
    for (int word = 0; word < 5; ++word) {
        // Treats the description as five consecutive 32-bit words. This relies on the struct being
        // trivially copyable and exactly 20 bytes long; an added field or padding would leave part
        // of it outside the loop.
        uint32_t changedWords[5];
        std::memcpy(changedWords, &base, sizeof changedWords);
        // XOR changes the word whatever its bit held before. For word 0, 0x00FC9A61 becomes
        // 0x00FC9AE1.
        changedWords[word] ^= 1u << 7;
        ShaderDescription changed;
        std::memcpy(&changed, changedWords, sizeof changed);
        EXPECT_NE(changed.hash(), base.hash()) << word;
        EXPECT_FALSE(changed == base);
    }
    ShaderDescription same = base;
    EXPECT_EQ(same.hash(), base.hash());
}

TEST(ShaderDescription, RenderParamsTextIsExact) {
    // The initialiser runs ccL, ccH, omL, omH, flags, but the text puts the om pair first, so 3
    // and 4 are printed before 1 and 2. The flags value is the one number without a U suffix.
    EXPECT_EQ(ShaderDescription({1, 2, 3, 4, 5}).toRenderParamsText(),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
    EXPECT_EQ(ShaderDescription().toRenderParamsText(),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    // Bit 31 prints as an unsigned number, never a negative one.
    EXPECT_EQ(ShaderDescription({0xFFFFFFFF, 0x80000000, 0, 0, 0x80000001}).toRenderParamsText(),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 4294967295U;rp.ccH = 2147483648U;"
              "rp.flags = 2147483649;");
}

TEST(ShaderDescription, SpecConstantsInSpecIdOrder) {
    const auto constants = ShaderDescription({10, 11, 12, 13, 14}).specConstants();
    // Each pair is a constant's ID and value. IDs 0 and 1 carry omL and omH, 2 and 3 carry ccL and
    // ccH, and 4 carries flags, so the struct's first word, 10, appears at ID 2. Code that writes
    // the constants and shaders that declare them must agree on this order.
    const uint32_t expected[5][2] = {{0, 12}, {1, 13}, {2, 10}, {3, 11}, {4, 14}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(constants[i].index, expected[i][0]) << i;
        EXPECT_EQ(constants[i].value, expected[i][1]) << i;
    }
}

TEST(ShaderDescription, FlagFieldsDoNotOverlap) {
    using namespace Lumara::RenderFlag;
    // One entry per field of the flags word. The mask constants are unshifted, so they are moved
    // to their place here; two-valued flags are listed as they are.
    const uint32_t fields[] = {
        Rect,
        NoDepthClip,
        Culling,
        SmoothShade,
        LinearFiltering,
        blenderPathMask << blenderPathShift,
        TilesNotUniform,
        TileLoadMarked,
        clampMirrorMask << tile0ClampMirrorSShift,
        clampMirrorMask << tile0ClampMirrorTShift,
        clampMirrorMask << tile1ClampMirrorSShift,
        clampMirrorMask << tile1ClampMirrorTShift,
        UsesTexel0,
        UsesTexel1,
        samplerMask << tile0SamplerShift,
        samplerMask << tile1SamplerShift,
        Upscale,
        TextureLOD,
        HighColorTargets,
        stateModeMask << stateModeShift,
    };
    uint32_t covered = 0;
    for (uint32_t field : fields) {
        // Must run before the field is merged in, or each field would collide with itself. If 0x3
        // were already covered, a field of 0x2 would leave 0x2 here and fail.
        EXPECT_EQ(covered & field, 0u) << std::hex << field;
        covered |= field;
    }
    // The fields fill the word completely, so a new flag has to take bits from an existing field,
    // and this list must change with it.
    EXPECT_EQ(covered, 0xFFFFFFFFu) << "every bit has its field";
}

} // namespace shader_description_test
