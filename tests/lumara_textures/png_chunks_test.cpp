// PNG files a texture pack can hold, checked before the decoder reserves memory for them: whole
// images pass; chunks that claim more than the file holds, headers that name far more rows than the
// compressed data could give, and files without a header or image data are refused.
#include "lumara/textures/png_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace png_chunks_test {

using Bytes = std::vector<uint8_t>;

void bigEndian(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk whose length field says `claimed` (its real data length unless given); the CRC is not
// checked by the decoder and left 0.
Bytes chunk(const char* type, const Bytes& data, int64_t claimed = -1) {
    Bytes out;
    bigEndian(out, static_cast<uint32_t>(claimed < 0 ? int64_t(data.size()) : claimed));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    bigEndian(out, 0);
    return out;
}

Bytes header(uint32_t width, uint32_t height) {
    Bytes data;
    bigEndian(data, width);
    bigEndian(data, height);
    data.insert(data.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced
    return chunk("IHDR", data);
}

// A zlib stream of one stored block holding the rows (filter byte 0, then the pixels).
Bytes storedRows(uint32_t width, uint32_t height) {
    Bytes raw;
    for (uint32_t y = 0; y < height; y++) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width * 4; x++) raw.push_back(static_cast<uint8_t>(x * 16 + y));
    }
    Bytes out = {0x78, 0x01, 0x01};
    const uint16_t length = static_cast<uint16_t>(raw.size());
    out.insert(out.end(), {uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)});
    out.insert(out.end(), raw.begin(), raw.end());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    bigEndian(out, b << 16 | a);
    return out;
}

Bytes png(std::initializer_list<Bytes> chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

struct Case {
    std::string name;
    Bytes file;
    bool fits;
};

TEST(PngChunksTest, WholeImagesPassAndFilesClaimingMoreThanTheyHoldAreRefused) {
    const Bytes rows = storedRows(16, 8);
    const Bytes end = chunk("IEND", {});
    const std::vector<Case> cases = {
        {"a whole 16x8 image", png({header(16, 8), chunk("IDAT", rows), end}), true},
        {"its image data split over two chunks",
         png({header(16, 8), chunk("IDAT", Bytes(rows.begin(), rows.begin() + 40)),
              chunk("IDAT", Bytes(rows.begin() + 40, rows.end())), end}),
         true},
        // 97 bytes whose image data chunk claims a gigabyte: the decoder would reserve it.
        {"image data claiming 1 GiB", png({header(16, 8), chunk("IDAT", Bytes(40, 0), 1u << 30), end}),
         false},
        {"a chunk past the end", png({header(16, 8), chunk("IDAT", rows, int64_t(rows.size()) + 1)}), false},
        {"a cut chunk header",
         [&] {
             Bytes file = png({header(16, 8), chunk("IDAT", rows)});
             file.insert(file.end(), {0, 0, 0});
             return file;
         }(),
         false},
        {"16384x16384 from 400 bytes of data", png({header(16384, 16384), chunk("IDAT", Bytes(400, 0)), end}),
         false},
        {"the largest header", png({header(0x7FFFFFFF, 0x7FFFFFFF), chunk("IDAT", rows), end}), false},
        {"no header first", png({chunk("IDAT", rows), header(16, 8), end}), false},
        {"no image data", png({header(16, 8), end}), false},
        {"a width of 0", png({header(0, 8), chunk("IDAT", rows), end}), false},
        {"the signature alone", png({}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lumara::pngChunksFit(c.file.data(), c.file.size()), c.fits) << c.name;
    }
}

} // namespace png_chunks_test
