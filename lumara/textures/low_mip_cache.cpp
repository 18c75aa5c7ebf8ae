/*
 * Turns a parsed low-mip cache file into textures and the GPU commands that fill them. Records the
 * table lacks are picked first, then the file's bytes go into an upload buffer, and each mip
 * becomes a copy whose source offset is its offset in the file. The commands are only recorded
 * here, so the textures have no contents until the caller has run the command list.
 */
#include "lumara/textures/low_mip_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Lumara {

bool loadLowMipCache(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t size, std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer, LowMipCacheTable& table,
                     uint64_t& byteCount) {
    // The whole file is checked before anything is made, so a bad record leaves nothing behind.
    std::vector<LowMipRecord> records;
    if (!parseLowMipCache(bytes, size, records)) return false;

    // A path the table holds came from an earlier pack or file; within the file the last record wins.
    std::map<std::string, const LowMipRecord*> kept;
    // The map points into records, which must therefore stay unchanged until the textures are
    // made.
    for (const LowMipRecord& record : records) {
        if (table.find(record.path) == table.end()) kept[record.path] = &record;
    }
    // Nothing new counts as success; uploadBuffer and byteCount stay as the caller passed them.
    if (kept.empty()) return true;

    // The copy starts at byte 0 of the buffer, so the mips' file offsets serve as buffer offsets
    // without any adjustment.
    uploadBuffer = device->createBuffer({size, ferrin::RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::NONE});
    void* mapped = uploadBuffer->map(0, nullptr);
    std::memcpy(mapped, bytes, size);
    uploadBuffer->unmap(0, nullptr);

    struct Copy {
        const ferrin::RenderTexture* texture;
        uint32_t mip;
        ferrin::RenderTextureCopyLocation::PlacedFootprint footprint;
    };
    std::vector<ferrin::RenderTextureBarrier> barriers;
    std::vector<Copy> copies;
    std::vector<std::pair<std::string, std::unique_ptr<Texture>>> made;
    for (const auto& [path, record] : kept) {
        auto texture = std::make_unique<Texture>();
        ferrin::RenderTextureDesc desc;
        desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
        desc.width = record->width;
        desc.height = record->height;
        desc.mipLevels = uint32_t(record->mips.size());
        desc.format = record->format;
        texture->texture = device->createTexture(desc);
        texture->format = record->format;
        texture->width = record->width;
        texture->height = record->height;
        texture->mipmaps = uint32_t(record->mips.size());
        barriers.push_back({texture->texture.get(), ferrin::RenderTextureLayout::COPY_DEST});
        for (uint32_t i = 0; i < record->mips.size(); i++) {
            const LowMipRecord::Mip& mip = record->mips[i];
            // Sides stop at 1: mip 5 of a 64 x 16 texture is 2 x 1, since 16 >> 5 is 0. The row
            // width comes from the pitch, not the mip's width, because it tells the copy how far
            // apart the rows lie.
            copies.push_back({texture->texture.get(),
                              i,
                              {record->format, std::max(1u, record->width >> i), std::max(1u, record->height >> i),
                               1, lowMipRowWidth(record->format, mip.pitch), mip.offset}});
            texture->memorySize += mip.size;
        }
        byteCount += texture->memorySize;
        made.emplace_back(path, std::move(texture));
    }

    // The textures have to be in the copy-destination layout before the first copy writes to them,
    // so one batch of barriers precedes all copies.
    commandList->barriers(ferrin::RenderBarrierStage::COPY, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    for (const Copy& copy : copies) {
        ferrin::RenderTextureCopyLocation destination;
        destination.texture = copy.texture;
        destination.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
        destination.subresource.mipLevel = copy.mip;
        ferrin::RenderTextureCopyLocation source;
        source.buffer = uploadBuffer.get();
        source.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
        source.placedFootprint = copy.footprint;
        commandList->copyTextureRegion(destination, source, 0, 0, 0, nullptr);
    }
    for (auto& [path, texture] : made) table[path] = LowMipTexture{std::move(texture), false};
    return true;
}

} // namespace Lumara
