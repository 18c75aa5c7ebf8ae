/*
 * Walks a low-mip cache file record by record, and lets a record through only if the later GPU
 * copies would stay inside its data. A single running offset passes from record to record;
 * parseRecord moves it over the header, the size and pitch tables, the path and the aligned mips.
 * lowMipRowWidth serves both the check here and the copy itself, so the two have to keep agreeing
 * on the row width.
 */
#include "lumara/textures/low_mip_cache_records.h"

#include "lumara/textures/dxgi_formats.h"
#include "lumara/textures/upload_alignment.h"

#include <algorithm>
#include <cstring>

namespace Lumara {

namespace {

// Seven 4-byte fields: the "LOMC" mark, version, width, height, format, mip count and path length.
constexpr uint32_t headerSize = 28;
constexpr uint32_t newestVersion = 3;
constexpr uint32_t largestMipCount = 16;
constexpr uint32_t largestSide = 16384;

uint32_t readU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Whether mip i's rows fit its pitch and its data: a copy reads rows of lowMipRowWidth texels.
bool mipHoldsItsRows(const LowMipRecord& record, uint32_t i) {
    const LowMipRecord::Mip& mip = record.mips[i];
    const bool blocks = ferrin::isBlockCompressedFormat(record.format);
    const uint64_t unit = ferrin::renderFormatSize(record.format);
    const uint64_t texelsPerUnit = blocks ? 4 : 1;
    const uint64_t width = std::max(1u, record.width >> i);
    const uint64_t height = std::max(1u, record.height >> i);
    const uint64_t rowBytes = ceilDivide(width, texelsPerUnit) * unit;
    const uint64_t rows = ceilDivide(height, texelsPerUnit);
    // The pitch is rounded up to whole units, as the copy will do: with 4-byte texels a pitch of
    // 10 gives 3 texels, so each row needs 12 bytes of data, not 10.
    const uint64_t copiedPitch = lowMipRowWidth(record.format, mip.pitch) / texelsPerUnit * unit;
    return mip.pitch >= rowBytes && uint64_t(mip.size) >= copiedPitch * rows;
}

// One record from `offset`, which moves past its last mip; false for a bad record.
bool parseRecord(const uint8_t* bytes, uint64_t size, uint64_t& offset, LowMipRecord& record) {
    if (size - offset < headerSize) return false;
    const uint8_t* header = bytes + offset;
    if (std::memcmp(header, "LOMC", 4) != 0 || readU32(header + 4) > newestVersion) return false;
    record.width = readU32(header + 8);
    record.height = readU32(header + 12);
    record.format = renderFormatFromDXGI(readU32(header + 16));
    const uint32_t mipCount = readU32(header + 20);
    const uint32_t pathLength = readU32(header + 24);
    // The last test limits mips to those the longer side can have: 256 texels allow 9 (256 >> 8 is
    // 1) but not 10. The count's own range is tested first, which keeps the shift between 0 and
    // 15.
    if (record.format == ferrin::RenderFormat::UNKNOWN || record.width == 0 || record.height == 0 ||
        record.width > largestSide || record.height > largestSide || mipCount == 0 || mipCount > largestMipCount ||
        (std::max(record.width, record.height) >> (mipCount - 1)) == 0) {
        return false;
    }
    offset += headerSize;
    const uint64_t tables = uint64_t(mipCount) * 8;
    if (size - offset < tables + pathLength) return false;
    record.mips.resize(mipCount);
    for (uint32_t i = 0; i < mipCount; i++) {
        // All sizes come first, then all pitches: with 3 mips the sizes lie at bytes 0, 4 and 8
        // and the pitches at 12, 16 and 20.
        record.mips[i].size = readU32(bytes + offset + 4 * i);
        record.mips[i].pitch = readU32(bytes + offset + 4 * (mipCount + i));
    }
    offset += tables;
    record.path.assign(reinterpret_cast<const char*>(bytes + offset), pathLength);
    std::replace(record.path.begin(), record.path.end(), '\\', '/');
    offset += pathLength;
    for (uint32_t i = 0; i < mipCount; i++) {
        LowMipRecord::Mip& mip = record.mips[i];
        offset = alignUp(offset, mipAlignment);
        // Aligning can carry the offset past the end of the file, so that is tested before the
        // unsigned subtraction, which would otherwise wrap.
        if (offset > size || size - offset < mip.size || !mipHoldsItsRows(record, i)) return false;
        mip.offset = offset;
        offset += mip.size;
    }
    return true;
}

} // namespace

bool parseLowMipCache(const uint8_t* bytes, size_t size, std::vector<LowMipRecord>& records) {
    records.clear();
    uint64_t offset = 0;
    // Each good record moves the offset by at least its header, so the loop ends; an empty file is
    // valid and gives no records.
    while (offset < size) {
        LowMipRecord record;
        if (!parseRecord(bytes, size, offset, record)) {
            records.clear();
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

uint32_t lowMipRowWidth(ferrin::RenderFormat format, uint32_t pitch) {
    const uint32_t unit = ferrin::renderFormatSize(format);
    const uint32_t units = uint32_t(ceilDivide(pitch, unit));
    // A pitch of 256 with 8-byte blocks is 32 blocks, so 128 texels.
    return ferrin::isBlockCompressedFormat(format) ? units * 4 : units;
}

} // namespace Lumara
