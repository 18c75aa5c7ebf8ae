// A framebuffer's moves between guest memory and the GPU, in its own size and pixel size.
#include "lumara/frame/framebuffer_manager.h"

#include "lumara/frame/render_target.h"
#include "lumara/shaders/shader_library.h"

#include <algorithm>
#include <cstring>

namespace Lumara {

// Brings guest rows into console byte order in swapBuffer, then has ramCopy decode them into the
// pair. Returns the pixel count that upload answers.
uint32_t Framebuffer::copyRAMToTexture(RenderWorker* worker, ScratchTexturePair& pair, const uint8_t* rows,
                                       uint32_t available, uint32_t rowCount, uint8_t imageFmt,
                                       bool firstUpload, const ShaderLibrary& shaderLibrary) {
    // Computed in 64 bits and rounded up to whole words: 30 bytes take 8 words, and with 20 bytes
    // available the last 12 of the 32 staged are zeroed.
    const uint64_t bytes = uint64_t{imageRowBytes(width)} * rowCount;
    const size_t words = static_cast<size_t>((bytes + 3) / 4);
    if (swapBuffer.size() < words) {
        swapBuffer.resize(words);
    }
    // Guest memory need not be word-aligned here: copy first, then swap in place.
    const size_t copied = static_cast<size_t>(std::min<uint64_t>(bytes, available));
    uint8_t* staging = reinterpret_cast<uint8_t*>(swapBuffer.data());
    std::memcpy(staging, rows, copied);
    // swapBuffer only grows and keeps bytes of earlier calls, so the rest must be cleared. This
    // comes before the swap, which moves bytes within whole words.
    std::memset(staging + copied, 0, words * 4 - copied);
    swapWords32(swapBuffer.data(), swapBuffer.data(), words);
    return ramCopy.upload(worker, pair, width, rowCount, siz, imageFmt, staging, firstUpload, shaderLibrary);
}

ScratchTexturePair* Framebuffer::uploadRAMToScratchTexture(RenderWorker* worker, ScratchTexturePool& pool,
                                                           uint32_t use, uint8_t imageFmt,
                                                           const uint8_t* firstRow, uint32_t available,
                                                           uint32_t rowStart, uint32_t rowCount,
                                                           const ShaderLibrary& shaderLibrary) {
    // With 640-byte rows and rowStart 10, 6400 bytes are skipped: 10000 available leave 3600,
    // while 6000 leave 0 instead of wrapping.
    const uint64_t skipped = uint64_t{imageRowBytes(width)} * rowStart;
    const uint32_t left = skipped < available ? static_cast<uint32_t>(available - skipped) : 0;
    ScratchTexturePair& pair =
        pool.useTexturePair(worker, use == RenderTarget::Depth, width, rowCount, shaderLibrary.usesHDR);
    // With nothing left the pointer stays at firstRow and the rows upload as zeros. Passing true
    // for firstUpload avoids the comparison and its GPU wait.
    if (copyRAMToTexture(worker, pair, left != 0 ? firstRow + skipped : firstRow, left, rowCount, imageFmt,
                         true, shaderLibrary) == 0) {
        // The caller gets no pair to hand back in this case, so it returns to the pool here. On
        // success it stays taken.
        pool.release(pair.id);
        return nullptr;
    }
    return &pair;
}

ScratchTexturePair* Framebuffer::uploadRAMSnapshot(RenderWorker* worker, const RAMSnapshotStore& store,
                                                   ScratchTexturePool& pool, uint32_t use, uint8_t imageFmt,
                                                   uint32_t pairIndex, uint32_t rowStart, uint32_t rowCount,
                                                   const ShaderLibrary& shaderLibrary) {
    // The snapshot must start exactly at the wanted row: address 0x100000 with 640-byte rows and
    // rowStart 2 looks for 0x100500.
    const std::optional<RAMSnapshotStore::Entry> snapshot =
        store.find(pairIndex, address + imageRowBytes(width) * rowStart);
    if (!snapshot) {
        return nullptr;
    }
    // The snapshot already begins at rowStart, hence the 0 for rows to skip. Rows beyond its size
    // become zeros.
    return uploadRAMToScratchTexture(worker, pool, use, imageFmt, store.data(*snapshot), snapshot->size, 0,
                                     rowCount, shaderLibrary);
}

void Framebuffer::recordCopyToRAM(RenderWorker* worker, RenderTarget& target, uint32_t rowStart,
                                  uint32_t rowEnd, uint32_t ditherPattern, uint32_t ditherRandomSeed,
                                  const ShaderLibrary& shaderLibrary) {
    // Each copy recorded here is consumed by one later readbackToRAM, in the same order, so the
    // two sequences of calls must correspond.
    ramCopy.recordCopyToRAM(worker, target, width, siz, fmt, rowStart, rowEnd, ditherPattern,
                            ditherRandomSeed, shaderLibrary);
}

uint32_t Framebuffer::readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t imageWidth,
                                    uint32_t rowStart, uint32_t rowEnd) {
    // Passes the address of the framebuffer's first row, not of rowStart. The row length follows
    // the caller's imageWidth, whereas recording used the framebuffer's own width.
    return ramCopy.readback(rdram, rdramSize, address, imageRowBytes(imageWidth), rowStart, rowEnd);
}

} // namespace Lumara
