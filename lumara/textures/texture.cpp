/*
 * Fills a Texture from raw RGBA pixels or from the bytes of a DDS file. Both loaders create the
 * GPU texture, write the pixel rows into a fresh upload buffer at an aligned pitch, and record a
 * barrier and the copies that take them from there. Nothing is executed here: the caller runs the
 * command list and must keep the upload buffer until the copies are done.
 */
#include "lumara/textures/texture.h"

#include "lumara/textures/dds_header.h"
#include "lumara/textures/dxgi_formats.h"
#include "lumara/textures/upload_alignment.h"

#include <algorithm>
#include <cstring>

namespace Lumara {
namespace {

// Direct3D 12 wants the rows of a buffer-to-texture copy to start 256 bytes apart or at a multiple
// of that.
constexpr uint64_t pitchAlignment = 256;

std::unique_ptr<ferrin::RenderBuffer> uploadBufferOf(ferrin::RenderDevice* device, uint64_t size) {
    return device->createBuffer({size, ferrin::RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::NONE});
}

void toCopyDestination(ferrin::RenderCommandList* commandList, ferrin::RenderTexture* texture) {
    const ferrin::RenderTextureBarrier barrier{texture, ferrin::RenderTextureLayout::COPY_DEST};
    commandList->barriers(ferrin::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
}

void copyFromFootprint(ferrin::RenderCommandList* commandList, const ferrin::RenderTexture* texture,
                       uint32_t mipLevel, const ferrin::RenderBuffer* buffer,
                       const ferrin::RenderTextureCopyLocation::PlacedFootprint& footprint) {
    ferrin::RenderTextureCopyLocation destination;
    destination.texture = texture;
    destination.type = ferrin::RenderTextureCopyType::SUBRESOURCE;
    destination.subresource.mipLevel = mipLevel;
    ferrin::RenderTextureCopyLocation source;
    source.buffer = buffer;
    source.type = ferrin::RenderTextureCopyType::PLACED_FOOTPRINT;
    source.placedFootprint = footprint;
    commandList->copyTextureRegion(destination, source, 0, 0, 0, nullptr);
}

} // namespace

void Texture::setRGBA32(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList,
                        const uint8_t* pixels, uint32_t imageWidth, uint32_t imageHeight, uint32_t rowPitch,
                        std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer) {
    format = ferrin::RenderFormat::R8G8B8A8_UNORM;
    width = imageWidth;
    height = imageHeight;
    mipmaps = 1;
    ferrin::RenderTextureDesc desc;
    desc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    texture = device->createTexture(desc);

    // A row of 100 pixels has 400 bytes and gets a pitch of 512.
    const uint64_t pitch = alignUp(rowPitch, pitchAlignment);
    memorySize = pitch * height;
    uploadBuffer = uploadBufferOf(device, memorySize);
    auto* mapped = static_cast<uint8_t*>(uploadBuffer->map(0, nullptr));
    // Rows already at the pitch go over as one block. Otherwise they are copied one by one, and
    // the padding after each row stays unwritten.
    if (rowPitch == pitch) {
        std::memcpy(mapped, pixels, memorySize);
    } else {
        for (uint32_t row = 0; row < height; ++row) {
            std::memcpy(mapped + row * pitch, pixels + uint64_t(row) * rowPitch, rowPitch);
        }
    }
    uploadBuffer->unmap(0, nullptr);

    toCopyDestination(commandList, texture.get());
    // The footprint takes its row length in texels, so the pitch is divided by the 4 bytes of a
    // pixel: 512 bytes are 128 texels.
    copyFromFootprint(commandList, texture.get(), 0, uploadBuffer.get(),
                      {format, width, height, 1, uint32_t(pitch / 4), 0});
}

// Every refusal comes before the texture is created, so a false result leaves this Texture, the
// upload buffer and the command list as they were.
bool Texture::setDDS(ferrin::RenderDevice* device, ferrin::RenderCommandList* commandList,
                     const uint8_t* bytes, size_t size, std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer) {
    DDSDescriptor dds;
    // A result that tests true means the header could not be used.
    if (decodeDDSHeader(bytes, size, dds)) return false;
    if (dds.type == DDSDescriptor::Cube) return false;
    // A one-dimensional texture has one row, and no blocks of four.
    if (dds.type == DDSDescriptor::Texture1D && (dds.height != 1 || dds.compressed)) return false;
    const ferrin::RenderFormat renderFormat = renderFormatFromDXGI(dds.format);
    if (renderFormat == ferrin::RenderFormat::UNKNOWN) return false;

    // Block-compressed images are made of whole blocks, so with blocks of 4 a 130x130 image
    // becomes 132x132.
    const uint32_t alignedWidth = uint32_t(alignUp(dds.width, dds.blockWidth));
    const uint32_t alignedHeight = uint32_t(alignUp(dds.height, dds.blockHeight));
    // A chain longer than the image's halvings names mips no texture can have.
    if ((std::max(alignedWidth, alignedHeight) >> (dds.numMips - 1)) == 0) return false;
    const uint64_t bits = dds.bitsPerPixelOrBlock;

    // Lay every mip out in the upload buffer and find where its data starts in the file; a volume's
    // mips hold all their slices, of which the first is uploaded.
    struct Mip {
        uint64_t rowBytes, pitch, rows, offset, source;
    };
    std::vector<Mip> mips(dds.numMips);
    uint64_t bufferEnd = 0;
    uint64_t sourceBits = 0;
    for (uint32_t i = 0; i < dds.numMips; ++i) {
        Mip& mip = mips[i];
        // The shorter side reaches 1 before the longer one does and stays there: mip 7 of a 256x64
        // image is 2x1.
        const uint64_t fileWidth = std::max(1u, dds.width >> i);
        const uint64_t fileHeight = std::max(1u, dds.height >> i);
        // Rounded up to whole blocks, then to whole bytes. A mip 65 texels wide in 4-texel blocks
        // of 128 bits has 17 blocks, so 272 bytes and a pitch of 512.
        mip.rowBytes = (ceilDivide(fileWidth, dds.blockWidth) * bits + 7) / 8;
        mip.pitch = alignUp(mip.rowBytes, pitchAlignment);
        mip.rows = ceilDivide(std::max(1u, alignedHeight >> i), dds.blockHeight);
        mip.offset = alignUp(bufferEnd, mipAlignment);
        bufferEnd = mip.offset + mip.pitch * mip.rows;
        mip.source = dds.headerSize + sourceBits / 8;
        const uint64_t slices = dds.type == DDSDescriptor::Texture3D ? std::max(1u, dds.depth >> i) : 1;
        // Counts all slices of a volume, so that the next mip's source starts behind them although
        // only the first slice is read.
        sourceBits +=
            bits * ceilDivide(fileWidth, dds.blockWidth) * ceilDivide(fileHeight, dds.blockHeight) * slices;
        // Checks the very span the copy loop reads for this mip. The first test keeps the
        // subtraction from wrapping below zero.
        if (mip.source > size || mip.rows * mip.rowBytes > size - mip.source) return false;
    }
    // The test per mip covers one slice; this one also asks for the remaining slices of the last
    // mip.
    if (dds.headerSize + ceilDivide(sourceBits, 8) > size) return false;

    ferrin::RenderTextureDesc desc;
    desc.dimension = dds.type == DDSDescriptor::Texture1D   ? ferrin::RenderTextureDimension::TEXTURE_1D
                     : dds.type == DDSDescriptor::Texture3D ? ferrin::RenderTextureDimension::TEXTURE_3D
                                                            : ferrin::RenderTextureDimension::TEXTURE_2D;
    desc.width = alignedWidth;
    desc.height = alignedHeight;
    desc.mipLevels = dds.numMips;
    desc.format = renderFormat;
    texture = device->createTexture(desc);
    width = alignedWidth;
    height = alignedHeight;
    mipmaps = dds.numMips;
    format = renderFormat;
    memorySize = bufferEnd;

    uploadBuffer = uploadBufferOf(device, bufferEnd);
    auto* mapped = static_cast<uint8_t*>(uploadBuffer->map(0, nullptr));
    // Gives the padding between rows and between mips a defined value.
    std::memset(mapped, 0, bufferEnd);
    for (const Mip& mip : mips) {
        for (uint64_t row = 0; row < mip.rows; ++row) {
            std::memcpy(mapped + mip.offset + row * mip.pitch, bytes + mip.source + row * mip.rowBytes,
                        mip.rowBytes);
        }
    }
    uploadBuffer->unmap(0, nullptr);

    toCopyDestination(commandList, texture.get());
    const uint32_t unitSize = ferrin::renderFormatSize(renderFormat);
    for (uint32_t i = 0; i < dds.numMips; ++i) {
        const Mip& mip = mips[i];
        // The pitch is turned into units of the format and then into texels: 512 bytes of 16-byte
        // blocks are 32 blocks, or 128 texels at 4 texels a block.
        const uint32_t rowWidth = uint32_t(ceilDivide(mip.pitch, unitSize)) * dds.blockWidth;
        copyFromFootprint(commandList, texture.get(), i, uploadBuffer.get(),
                          {renderFormat, std::max(1u, alignedWidth >> i), std::max(1u, alignedHeight >> i), 1,
                           rowWidth, mip.offset});
    }
    return true;
}

} // namespace Lumara
