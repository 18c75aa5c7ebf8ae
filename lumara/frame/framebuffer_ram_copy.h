// Moving framebuffer bytes between guest memory and the GPU: the 32-bit word byte swap (guest memory
// keeps the console's big-endian words in host order), the write of read-back bytes into guest memory,
// the store of framebuffer bytes taken at the start of a display list, and the GPU half: uploads
// decoded into scratch textures (counting the pixels that changed since the previous upload) and
// render targets encoded back into the console's pixel format for reading back.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_format.h"
#include "lumara/shaders/fixed_descriptor_sets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Lumara {

class RenderTarget;
class RenderWorker;
class ShaderLibrary;
struct ScratchTexturePair;

// Reverses the bytes of each of `words` 32-bit words from src into dst (they may be the same): eight
// words at a time where the processor has AVX2.
void swapWords32(uint32_t* dst, const uint32_t* src, size_t words);
// The same, one word at a time: the reference the vector form is held to.
void swapWords32Scalar(uint32_t* dst, const uint32_t* src, size_t words);

// How many of `size` bytes at RDRAM offset `address` lie inside [0, rdramSize); when some do not,
// logs one line naming what was cut short.
uint32_t clampToRDRAM(uint32_t address, uint32_t size, uint32_t rdramSize, const char* what);

// Held by every write-back of a framebuffer into guest memory. Another thread that reads a
// framebuffer out of guest memory (a frame dump) holds it too, so it never sees half a write-back.
std::mutex& framebufferWriteBackMutex();

// Writes `size` console-order bytes read back from the GPU into guest memory at RDRAM offset
// `address`, under framebufferWriteBackMutex. Every byte lands at its offset XOR 3 within its word,
// so whole words come out swapped and a short tail merges into the word that was there. The range is
// clamped to [0, rdramSize): what falls outside is skipped with one log line. Answers the bytes
// written.
uint32_t readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t address, const uint8_t* bytes,
                       uint32_t size);

// Copies of framebuffer bytes taken at the start of a display list, found later by framebuffer-pair
// index so that GPU work sees guest memory as it was when that pair ran.
class RAMSnapshotStore {
public:
    struct Entry {
        uint32_t index = 0;   // framebuffer-pair index when the snapshot was taken
        uint32_t address = 0; // RDRAM offset of the first byte
        uint32_t offset = 0;  // into the byte store
        uint32_t size = 0;
    };

    // Forgets every snapshot; the storage is kept.
    void reset();
    void store(uint32_t index, uint32_t address, const uint8_t* source, uint32_t size);
    // The last snapshot of the address whose index is not above the given one.
    std::optional<Entry> find(uint32_t index, uint32_t address) const;
    const uint8_t* data(const Entry& entry) const { return bytes_.data() + entry.offset; }

private:
    uint32_t used_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

// The format through which the passes see a framebuffer's words, by pixel size code: one element per
// pixel (4-bit pixels share the 8-bit format); UNKNOWN for any other code.
ferrin::RenderFormat ramViewFormat(uint8_t siz);

// One framebuffer's copies between guest memory and the GPU. Uploads of a frame each keep their bytes
// on the GPU, so that a later upload is compared with the one before it and a copy to RAM starts from
// the newest RAM contents; read-backs are recorded during the frame's GPU work and written into guest
// memory in the same order after it completed. Recording needs the worker's command list open.
class FramebufferRAMCopy {
public:
    FramebufferRAMCopy();
    ~FramebufferRAMCopy();
    FramebufferRAMCopy(const FramebufferRAMCopy&) = delete;
    FramebufferRAMCopy& operator=(const FramebufferRAMCopy&) = delete;

    // Uploads `rows` rows of `width` pixels given in the console's byte order and decodes them into
    // the scratch pair (colour, or depth for fmt 5). Answers the pixels that differ from the previous
    // upload, which costs one GPU round trip (the list is executed, waited for and begun again); a
    // first upload, or one without a previous upload, answers every pixel without waiting.
    uint32_t upload(RenderWorker* worker, ScratchTexturePair& pair, uint32_t width, uint32_t rows,
                    uint8_t siz, uint8_t fmt, const uint8_t* bytes, bool firstUpload,
                    const ShaderLibrary& shaderLibrary);
    // Records the encoding of rows [rowStart, rowEnd) of the target into the console's format and their
    // copy into a read-back buffer. Pixels of other rows keep the newest uploaded bytes.
    void recordCopyToRAM(RenderWorker* worker, RenderTarget& target, uint32_t width, uint8_t siz, uint8_t fmt,
                         uint32_t rowStart, uint32_t rowEnd, uint32_t ditherPattern,
                         uint32_t ditherRandomSeed, const ShaderLibrary& shaderLibrary);
    // After the recorded work completed: writes rows [rowStart, rowEnd) of the next recorded copy into
    // guest memory at RDRAM offset `address` (the framebuffer's first row), clamped to RDRAM. Answers
    // the bytes written; 0 when no copy is left.
    uint32_t readback(uint8_t* rdram, uint32_t rdramSize, uint32_t address, uint32_t rowBytes,
                      uint32_t rowStart, uint32_t rowEnd);
    // Keeps only the newest upload as the one to compare with, and forgets the frame's read-backs.
    void resetUploadHistory();

    uint32_t uploadCount() const { return uploadCount_; }
    uint32_t readbackCount() const { return readbackCount_; }
    // The GPU memory of its buffers.
    uint64_t memoryBytes() const;
    // Frees every buffer and forgets the uploads and read-backs; the next upload compares with nothing.
    void release();

private:
    struct UploadEntry {
        std::unique_ptr<ferrin::RenderBuffer> buffer; // device copy of the words, written by the passes
        std::unique_ptr<ferrin::RenderBuffer> staging;
        std::unique_ptr<ferrin::RenderBufferFormattedView> views[2];
        std::unique_ptr<FbChangesInputDescriptorSet> set;
        uint64_t size = 0;
        uint8_t viewSiz[2] = {};
        uint64_t viewIds[2] = {}; // tell views apart for the sets that bound them
        uint64_t boundNew = 0;    // the views the set holds
        uint64_t boundCurrent = 0;

        void release();
    };

    // A view of the entry's buffer in the pixel size: the first slot, or the second when the first
    // serves another size; made when missing.
    struct View {
        ferrin::RenderBufferFormattedView* view;
        uint64_t id;
    };
    View viewOf(UploadEntry& entry, uint8_t siz);

    struct ReadbackEntry {
        std::unique_ptr<FbWriteBufferDescriptorSet> set;
        std::unique_ptr<ferrin::RenderBuffer> buffer;
        uint64_t size = 0;
        uint64_t bound = 0; // the view its set holds
    };

    void createCounter(ferrin::RenderDevice* device);
    // The entry whose buffer the next copy to RAM writes: the newest upload, grown to `bytes` with its
    // contents kept, or a new one.
    UploadEntry& copyTarget(RenderWorker* worker, uint64_t bytes);

    std::unique_ptr<ferrin::RenderBuffer> counterBuffer_;
    std::unique_ptr<ferrin::RenderBuffer> counterReadback_;
    std::unique_ptr<FbChangesCountDescriptorSet> counterSet_;
    std::vector<std::unique_ptr<UploadEntry>> uploadEntries_;
    std::vector<ReadbackEntry> readbackEntries_;
    uint32_t uploadCount_ = 0;
    uint32_t readbackCount_ = 0;
    uint32_t readbackCursor_ = 0;
    uint64_t nextViewId_ = 1;
};

} // namespace Lumara
