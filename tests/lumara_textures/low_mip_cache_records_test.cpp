// The low-mip cache's record parser: the layout of good files, and every way a corrupt file must be
// refused whole (run under AddressSanitizer, so a read past the file shows).
#include "lumara/textures/low_mip_cache_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace low_mip_cache_records_test {

using ferrin::RenderFormat;
using Lumara::LowMipRecord;

// The file stores the format as one of these numbers, and the parser hands it back as a
// RenderFormat.
constexpr uint32_t rgba8 = 28; // DXGI numbers
constexpr uint32_t bc1 = 71;

// The defaults make a good record: a 4 x 4 image with mips of 4, 2 and 1 rows. A row needs at most
// 16 bytes but is padded to a pitch of 256, hence sizes of 1024, 512 and 256.
struct Spec {
    uint32_t width = 4, height = 4, format = rgba8, version = 0;
    std::vector<uint32_t> sizes = {256 * 4, 256 * 2, 256};
    std::vector<uint32_t> pitches = {256, 256, 256};
    std::string path = "textures\\a.png";
    const char* magic = "LOMC";
    // Setting this or the path length changes just the number in the header; the sizes, pitches
    // and path are still written as they are, so the two can disagree.
    std::optional<uint32_t> mipCountField;   // else the number of sizes
    std::optional<uint32_t> pathLengthField; // else the path's length
};

// Lowest byte first, whatever the host's byte order.
void put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

// Appends the record; mip data is filled with the mip's number, at most 64 KiB of it.
void append(std::vector<uint8_t>& out, const Spec& s) {
    // Seven 4-byte fields make a 28-byte header; the sizes, the pitches and the path follow, and
    // then the mips.
    out.insert(out.end(), s.magic, s.magic + 4);
    put(out, s.version);
    put(out, s.width);
    put(out, s.height);
    put(out, s.format);
    put(out, s.mipCountField.value_or(uint32_t(s.sizes.size())));
    put(out, s.pathLengthField.value_or(uint32_t(s.path.size())));
    for (uint32_t size : s.sizes) put(out, size);
    for (uint32_t pitch : s.pitches) put(out, pitch);
    out.insert(out.end(), s.path.begin(), s.path.end());
    for (size_t i = 0; i < s.sizes.size(); i++) {
        // Pads to a multiple of 512 counted from the start of `out`, not of the record, so `out`
        // must hold the file from its first byte. The default record has 28 + 24 + 14 = 66 bytes
        // before its first mip, which lands at 512.
        out.resize((out.size() + 511) / 512 * 512, 0);
        // The cap keeps a spec with a size of 0xFFFFFFFF from filling 4 GiB; the size field
        // written above keeps the full number.
        out.resize(out.size() + std::min<uint32_t>(s.sizes[i], 0x10000), uint8_t(i + 1));
    }
}

// One BC1 row of blocks, as wide as asked.
void wideBC1(Spec& s, uint32_t width) {
    s.width = width;
    s.height = 1;
    s.format = bc1;
    // Blocks of 8 bytes, rounded up to a pitch of 256: a width of 16,384 gives 4096 blocks and
    // 32,768 bytes, one of 16,385 gives 4097 blocks and 33,024. One texel of height is still a
    // whole row of blocks, so the size equals the pitch.
    const uint32_t pitch = ((width + 3) / 4 * 8 + 255) / 256 * 256;
    s.sizes = {pitch};
    s.pitches = {pitch};
}

// All the records go into one buffer, which keeps the mips' padding relative to the file.
std::vector<uint8_t> file(std::initializer_list<Spec> specs) {
    std::vector<uint8_t> out;
    for (const Spec& s : specs) append(out, s);
    return out;
}

TEST(LowMipCacheRecords, RecordsFollowEachOtherWithMipsAt512ByteOffsets) {
    Spec second;
    second.width = 16;
    second.height = 8;
    second.format = bc1;
    second.version = 3; // read like 0
    // Two mips where 16 x 8 could halve further: a chain may stop early. The first has two rows of
    // blocks, the second, 8 x 4, has one.
    second.sizes = {256 * 2, 256};
    second.pitches = {256, 256};
    second.path = "b.dds";
    const std::vector<uint8_t> bytes = file({Spec{}, second});
    std::vector<LowMipRecord> records;
    ASSERT_TRUE(Lumara::parseLowMipCache(bytes.data(), bytes.size(), records));
    ASSERT_EQ(records.size(), 2u);
    // The backslash of the stored path comes back as a forward slash.
    EXPECT_EQ(records[0].path, "textures/a.png");
    EXPECT_EQ(records[0].format, RenderFormat::R8G8B8A8_UNORM);
    ASSERT_EQ(records[0].mips.size(), 3u);
    EXPECT_EQ(records[0].mips[0].offset, 512u);
    EXPECT_EQ(records[0].mips[1].offset, 512u + 1024);
    EXPECT_EQ(records[0].mips[2].offset, 512u + 1024 + 512);
    // The second record starts right after the first one's last mip.
    const uint64_t secondStart = 512 + 1024 + 512 + 256;
    EXPECT_EQ(std::memcmp(bytes.data() + secondStart, "LOMC", 4), 0);
    EXPECT_EQ(records[1].format, RenderFormat::BC1_UNORM);
    EXPECT_EQ(records[1].width, 16u);
    // The second record starts at 2304, which is no multiple of 512. Its header, two sizes, two
    // pitches and 5-character path end at 2353, so its first mip is at 2560.
    EXPECT_EQ(records[1].mips[0].offset, (secondStart + 28 + 16 + 5 + 511) / 512 * 512);
    EXPECT_EQ(bytes[records[1].mips[1].offset], 2);

    Spec widest;
    wideBC1(widest, 16384);
    const std::vector<uint8_t> wide = file({widest});
    EXPECT_TRUE(Lumara::parseLowMipCache(wide.data(), wide.size(), records));

    std::vector<LowMipRecord> none;
    // An empty file is a good one with no records, even with a null pointer.
    EXPECT_TRUE(Lumara::parseLowMipCache(nullptr, 0, none));
    EXPECT_TRUE(none.empty());
}

// The width is in texels: 256 bytes are 32 BC1 blocks of 8 bytes, 4 texels each, so 128, or 64
// RGBA8 texels of 4 bytes. BC3 blocks take 16 bytes, so 512 bytes are needed for the same 128.
TEST(LowMipCacheRecords, CopyRowsAreWholeUnitsOfThePitch) {
    EXPECT_EQ(Lumara::lowMipRowWidth(RenderFormat::BC1_UNORM, 256), 128u);
    EXPECT_EQ(Lumara::lowMipRowWidth(RenderFormat::R8G8B8A8_UNORM, 256), 64u);
    EXPECT_EQ(Lumara::lowMipRowWidth(RenderFormat::BC3_UNORM, 512), 128u);
}

TEST(LowMipCacheRecords, ACorruptRecordRefusesTheWholeFile) {
    struct Case {
        const char* what;
        Spec spec;
        size_t cut = 0; // bytes taken off the end of the file
        size_t keepOfSecond = SIZE_MAX;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh default Spec, so one case's change does not carry into the
    // next.
    auto add = [&](const char* what, auto change, size_t cut = 0, size_t keepOfSecond = SIZE_MAX) {
        Spec s;
        change(s);
        cases.push_back({what, s, cut, keepOfSecond});
    };
    add("bad magic", [](Spec& s) { s.magic = "LOMX"; });
    add("version 4", [](Spec& s) { s.version = 4; });
    add("unknown format", [](Spec& s) { s.format = 0; });
    add("format without a render format", [](Spec& s) { s.format = 116; });
    add("no width", [](Spec& s) { s.width = 0; });
    add("wider than 16,384", [](Spec& s) { wideBC1(s, 16385); });
    add("no mips", [](Spec& s) { s.mipCountField = 0; });
    add("huge mip count", [](Spec& s) { s.mipCountField = 0xFFFFFFFF; });
    add("17 mips", [](Spec& s) { s.mipCountField = 17; });
    // A side of 4 halves to 1 in three mips; this lists a fourth, with a size and a pitch of its
    // own.
    add("more mips than the sides halve", [](Spec& s) {
        s.sizes = {1024, 512, 256, 256};
        s.pitches = {256, 256, 256, 256};
    });
    // Added to the 52 bytes before the path, this length wraps to 36 in 32-bit arithmetic.
    add("huge path length", [](Spec& s) { s.pathLengthField = 0xFFFFFFF0; });
    // A row of 128 texels takes 512 bytes, twice this pitch, while the size still equals the pitch
    // times the single row.
    add("pitch below a row", [](Spec& s) {
        s.width = 128;
        s.height = 1;
        s.sizes = {256};
        s.pitches = {256};
    });
    // The first mip has 4 rows of 256 bytes, so 768 is one row short.
    add("size below pitch times rows", [](Spec& s) { s.sizes[0] = 256 * 3; });
    add("huge mip size", [](Spec& s) { s.sizes[2] = 0xFFFFFFFF; });
    add("truncated mip", [](Spec&) {}, 1);
    // Keeps 20 of the second record's 28 header bytes.
    add("truncated header", [](Spec&) {}, 0, 20);
    for (const Case& c : cases) {
        // Names the case in a failure message, since all of them share the two expectations below.
        SCOPED_TRACE(c.what);
        // A good record first: what it parsed must not survive the bad one.
        const size_t firstSize = file({Spec{}}).size();
        std::vector<uint8_t> bytes = file({Spec{}, c.spec});
        bytes.resize(std::min(bytes.size() - c.cut, firstSize + c.keepOfSecond));
        std::vector<LowMipRecord> records;
        EXPECT_FALSE(Lumara::parseLowMipCache(bytes.data(), bytes.size(), records));
        EXPECT_TRUE(records.empty());
    }
}

} // namespace low_mip_cache_records_test
