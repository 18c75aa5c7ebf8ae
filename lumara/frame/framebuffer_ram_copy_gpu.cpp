/*
 * Moves framebuffer pixels between guest memory bytes and GPU textures with compute passes. For
 * the way in, upload puts the bytes into an entry's buffer and dispatches a pass that fills a pair
 * of scratch textures, comparing against the entry before it when there is one. For the way out,
 * recordCopyToRAM writes a render target into the newest entry and copies the rows to a readback
 * buffer, which readback hands over once the worker has finished. Both directions share
 * uploadEntries_, so the next upload is compared with what the GPU itself wrote last. Readbacks
 * are matched to recorded copies purely by order, and resetUploadHistory rewinds both lists.
 */
#include "lumara/frame/framebuffer_ram_copy.h"

#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/shader_library.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace Lumara {

namespace RenderBarrierStage = ferrin::RenderBarrierStage;
namespace RenderBufferAccess = ferrin::RenderBufferAccess;
using ferrin::RenderBufferBarrier;
using ferrin::RenderTextureBarrier;
using ferrin::RenderTextureLayout;

namespace {

// The fmt value for which recordCopyToRAM picks a depth pass instead of the colour pass.
constexpr uint8_t depthFormat = 5;

// A pixel takes half a byte at siz 0 and doubles with each step: 320 pixels at siz 2 give (320 <<
// 2) >> 1 = 640 bytes. An odd width at siz 0 rounds down, so a single such pixel gives 0, which
// callers treat as nothing to do. The width is widened first so that the shift cannot overflow 32
// bits.
uint64_t rowBytesOf(uint32_t width, uint8_t siz) {
    return (uint64_t{width} << siz) >> 1;
}

// Shared by the upload and write-back passes, which take the same constant block. Descriptor sets
// are left to the caller because they differ per direction.
void bindCompute(ferrin::RenderCommandList& list, const FixedPipeline& pass, const FbCommonCB& constants) {
    list.setPipeline(pass.pipeline.get());
    list.setComputePipelineLayout(pass.pipelineLayout.get());
    list.setComputePushConstants(0, &constants, 0, sizeof(constants));
}

void bufferBarrier(ferrin::RenderCommandList& list, uint32_t stages, ferrin::RenderBuffer* buffer,
                   uint32_t access) {
    const RenderBufferBarrier barrier{buffer, access};
    list.barriers(stages, &barrier, 1, nullptr, 0);
}

} // namespace

// Sizes 0 and 1 share the byte view because no element is narrower than a byte; at size 0 one
// element covers two pixels. UNKNOWN doubles as the rejection value that upload and
// recordCopyToRAM test before they touch any buffer.
ferrin::RenderFormat ramViewFormat(uint8_t siz) {
    switch (siz) {
    case 0:
    case 1:
        return ferrin::RenderFormat::R8_UINT;
    case 2:
        return ferrin::RenderFormat::R16_UINT;
    case 3:
        return ferrin::RenderFormat::R32_UINT;
    default:
        return ferrin::RenderFormat::UNKNOWN;
    }
}

FramebufferRAMCopy::FramebufferRAMCopy() = default;
FramebufferRAMCopy::~FramebufferRAMCopy() = default;

// Keeps up to two typed views per buffer, since the same bytes may be read at one size and
// compared at another. Asking for siz 2, 3, then 2 again fills slot 0, fills slot 1, then reuses
// slot 0; a request for siz 1 after that replaces slot 1. Each new view takes a fresh id from the
// counter, so callers detect a stale binding by comparing ids rather than pointers.
FramebufferRAMCopy::View FramebufferRAMCopy::viewOf(UploadEntry& entry, uint8_t siz) {
    const int slot = (!entry.views[0] || entry.viewSiz[0] == siz) ? 0 : 1;
    if (!entry.views[slot] || entry.viewSiz[slot] != siz) {
        entry.views[slot] = entry.buffer->createBufferFormattedView(ramViewFormat(siz));
        entry.viewSiz[slot] = siz;
        entry.viewIds[slot] = nextViewId_++;
    }
    return {entry.views[slot].get(), entry.viewIds[slot]};
}

// Drops the set and the views before the buffer they refer to. The zeroed ids make the next upload
// bind its inputs again. A following entry may still remember the id of a view freed here, but the
// replacement view gets a new id, so that entry rebinds too.
void FramebufferRAMCopy::UploadEntry::release() {
    set.reset();
    views[0].reset();
    views[1].reset();
    viewIds[0] = viewIds[1] = 0;
    boundNew = boundCurrent = 0;
    staging.reset();
    buffer.reset();
    size = 0;
}

// The counter is a single 32-bit value: one copy in device memory for the shaders, one that the
// CPU can map. Either creation may fail, so upload tests both pointers before it records anything.
void FramebufferRAMCopy::createCounter(ferrin::RenderDevice* device) {
    counterBuffer_ = device->createBuffer(
        {4, ferrin::RenderHeapType::DEFAULT,
         ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::UNORDERED_ACCESS});
    counterReadback_ =
        device->createBuffer({4, ferrin::RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
    counterSet_ = std::make_unique<FbChangesCountDescriptorSet>(device);
    if (counterBuffer_ && counterSet_->get() != nullptr) {
        counterSet_->get()->setBuffer(counterSet_->gOutputCount, counterBuffer_.get(), 0, nullptr, nullptr);
    }
}

// Returns how many pixels changed, width * rows when there is nothing to compare with, and 0 when
// the upload is skipped. The worker's command list must be open; a comparing upload submits it,
// waits, and opens it again, so whatever the caller recorded earlier runs at that point. The
// source must hold at least the computed size in bytes.
uint32_t FramebufferRAMCopy::upload(RenderWorker* worker, ScratchTexturePair& pair, uint32_t width,
                                    uint32_t rows, uint8_t siz, uint8_t fmt, const uint8_t* bytes,
                                    bool firstUpload, const ShaderLibrary& shaderLibrary) {
    const uint64_t size = rowBytesOf(width, siz) * rows;
    if (size == 0 || ramViewFormat(siz) == ferrin::RenderFormat::UNKNOWN || !worker->usable()) {
        return 0;
    }
    ferrin::RenderDevice* device = worker->device;
    if (!counterBuffer_) {
        createCounter(device);
    }
    // Entries are reused by position after a history reset; the vector grows only when every
    // existing entry is already taken.
    if (uploadCount_ == uploadEntries_.size()) {
        uploadEntries_.push_back(std::make_unique<UploadEntry>());
    }
    const uint32_t index = uploadCount_++;
    UploadEntry& entry = *uploadEntries_[index];
    // Index 0 has no predecessor. After resetUploadHistory the newest entry sits at index 0, so
    // the first upload that follows gets index 1 and is compared with it.
    const bool compare = !firstUpload && index > 0 && uploadEntries_[index - 1]->buffer;

    // Buffers only grow. A failed creation leaves the size at 0, so a later upload through this
    // entry tries again.
    if (entry.size < size) {
        entry.release();
        entry.buffer =
            device->createBuffer({size, ferrin::RenderHeapType::DEFAULT,
                                  ferrin::RenderBufferFlag::FORMATTED | ferrin::RenderBufferFlag::STORAGE |
                                      ferrin::RenderBufferFlag::UNORDERED_ACCESS});
        entry.size = entry.buffer ? size : 0;
    }
    // Tested apart from the buffer because copyTarget creates entries without staging memory. It
    // takes the entry's size, not this upload's, so it fits any later upload the buffer can hold.
    if (!entry.staging && entry.buffer) {
        entry.staging = device->createBuffer(
            {entry.size, ferrin::RenderHeapType::UPLOAD, ferrin::RenderBufferFlag::NONE});
    }
    void* staging = entry.staging ? entry.staging->map(0, nullptr) : nullptr;
    if (staging == nullptr || !counterBuffer_ || !counterReadback_) {
        std::fprintf(stderr, "Lumara: a framebuffer upload of %llu bytes has no GPU buffers; skipped\n",
                     static_cast<unsigned long long>(size));
        return 0;
    }
    std::memcpy(staging, bytes, size);
    const ferrin::RenderRange written{0, size};
    entry.staging->unmap(0, &written);

    // The counter is bound just once per set: release() drops all entries together with the
    // counter buffer, so no set outlives it.
    if (!entry.set) {
        entry.set = std::make_unique<FbChangesInputDescriptorSet>(device);
        entry.set->get()->setBuffer(entry.set->gOutputCount, counterBuffer_.get(), 0, nullptr, nullptr);
    }
    // Rebinding a set that the open list already used would spoil the list: bind only what changed.
    const View newView = viewOf(entry, siz);
    if (entry.boundNew != newView.id) {
        entry.set->get()->setBuffer(entry.set->gNewInput, entry.buffer.get(), 0, nullptr, newView.view);
        entry.boundNew = newView.id;
    }
    // The previous bytes are viewed at the new upload's siz, whatever size they were stored with,
    // so both inputs are read in elements of equal width.
    if (compare) {
        UploadEntry& previous = *uploadEntries_[index - 1];
        const View currentView = viewOf(previous, siz);
        if (entry.boundCurrent != currentView.id) {
            entry.set->get()->setBuffer(entry.set->gCurInput, previous.buffer.get(), 0, nullptr,
                                        currentView.view);
            entry.boundCurrent = currentView.id;
        }
    }

    ferrin::RenderCommandList& list = *worker->commandList;
    // The counter must be cleared before each comparison, or it would carry the last result along.
    // The barrier after the dispatch keeps the compare pass from running while the clear is still
    // writing.
    if (compare) {
        bufferBarrier(list, RenderBarrierStage::COMPUTE, counterBuffer_.get(), RenderBufferAccess::WRITE);
        list.setPipeline(shaderLibrary.fbChangesClear.pipeline.get());
        list.setComputePipelineLayout(shaderLibrary.fbChangesClear.pipelineLayout.get());
        list.setComputeDescriptorSet(counterSet_->get(), 0);
        list.dispatch(1, 1, 1);
        bufferBarrier(list, RenderBarrierStage::COMPUTE, counterBuffer_.get(), RenderBufferAccess::WRITE);
    }

    // The copy has to finish before the compute pass reads the buffer, hence one barrier on each
    // side of it.
    bufferBarrier(list, RenderBarrierStage::COPY, entry.buffer.get(), RenderBufferAccess::WRITE);
    list.copyBufferRegion({entry.buffer.get(), 0}, {entry.staging.get(), 0}, size);
    bufferBarrier(list, RenderBarrierStage::COMPUTE, entry.buffer.get(), RenderBufferAccess::READ);

    // The counter gets a write barrier without a comparison too, as it is part of the entry's set
    // in both cases. Both textures go to GENERAL because the pass writes them.
    const RenderBufferBarrier counterWrite{counterBuffer_.get(), RenderBufferAccess::WRITE};
    const RenderTextureBarrier toGeneral[] = {{pair.valueTexture.get(), RenderTextureLayout::GENERAL},
                                              {pair.changedTexture.get(), RenderTextureLayout::GENERAL}};
    list.barriers(RenderBarrierStage::COMPUTE, &counterWrite, 1, toGeneral, 2);
    // The two zeros stand where recordCopyToRAM passes its dither pattern and seed.
    const FbCommonCB constants{{0, 0}, {width, rows}, fmt, siz, 0, 0, shaderLibrary.usesHDR ? 1u : 0u};
    bindCompute(list, compare ? shaderLibrary.fbChangesCompare : shaderLibrary.fbChangesNew, constants);
    list.setComputeDescriptorSet(entry.set->get(), 0);
    list.setComputeDescriptorSet(pair.writeSet->get(), 1);
    // Group counts round up so that partial blocks of 8 are covered: 321 pixels take 41 groups,
    // 320 take 40.
    list.dispatch((width + 7) / 8, (rows + 7) / 8, 1);
    const RenderTextureBarrier toRead[] = {{pair.valueTexture.get(), RenderTextureLayout::SHADER_READ},
                                           {pair.changedTexture.get(), RenderTextureLayout::SHADER_READ}};
    list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0, toRead, 2);

    // With nothing to compare, every pixel counts as changed and the CPU needs no result, so the
    // list stays open and unsubmitted.
    if (!compare) {
        return width * rows;
    }
    const RenderBufferBarrier toCopy[] = {{counterBuffer_.get(), RenderBufferAccess::READ},
                                          {counterReadback_.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStage::COPY, toCopy, 2, nullptr, 0);
    list.copyBuffer(counterReadback_.get(), counterBuffer_.get());
    bufferBarrier(list, RenderBarrierStage::COPY, counterReadback_.get(), RenderBufferAccess::READ);
    // The count is needed by the CPU right away, so everything recorded so far is run and waited
    // for. The list is then opened again for the caller, who goes on recording.
    list.end();
    worker->execute();
    worker->wait();
    list.begin();
    const ferrin::RenderRange range{0, 4};
    uint32_t changed = 0;
    if (const void* mapped = counterReadback_->map(0, &range)) {
        std::memcpy(&changed, mapped, 4);
        counterReadback_->unmap(0, nullptr);
    }
    return changed;
}

// Picks the buffer that a write-back goes into: the newest entry if it is large enough, otherwise
// a new one appended after it. With 64000 bytes in the newest entry and 153600 needed, a new entry
// is added. Its buffer may be null when creation failed, which the caller has to test.
FramebufferRAMCopy::UploadEntry& FramebufferRAMCopy::copyTarget(RenderWorker* worker, uint64_t bytes) {
    ferrin::RenderDevice* device = worker->device;
    const auto grow = [&](UploadEntry& entry) {
        if (entry.size < bytes) {
            entry.release();
            entry.buffer = device->createBuffer({bytes, ferrin::RenderHeapType::DEFAULT,
                                                 ferrin::RenderBufferFlag::FORMATTED |
                                                     ferrin::RenderBufferFlag::STORAGE |
                                                     ferrin::RenderBufferFlag::UNORDERED_ACCESS});
            entry.size = entry.buffer ? bytes : 0;
        }
    };
    if (uploadCount_ == 0 || uploadEntries_[uploadCount_ - 1]->size < bytes) {
        if (uploadCount_ == uploadEntries_.size()) {
            uploadEntries_.push_back(std::make_unique<UploadEntry>());
        }
        UploadEntry& entry = *uploadEntries_[uploadCount_];
        grow(entry);
        // Reaching this with an older entry means that its size is below the requested bytes, so
        // copying all of it fits the new buffer.
        if (uploadCount_ > 0 && entry.buffer) {
            // The rows the copy does not write keep the newest uploaded bytes.
            UploadEntry& previous = *uploadEntries_[uploadCount_ - 1];
            ferrin::RenderCommandList& list = *worker->commandList;
            const RenderBufferBarrier toCopy[] = {{previous.buffer.get(), RenderBufferAccess::READ},
                                                  {entry.buffer.get(), RenderBufferAccess::WRITE}};
            list.barriers(RenderBarrierStage::COPY, toCopy, 2, nullptr, 0);
            list.copyBufferRegion({entry.buffer.get(), 0}, {previous.buffer.get(), 0}, previous.size);
        }
        ++uploadCount_;
    }
    return *uploadEntries_[uploadCount_ - 1];
}

// Only records commands; the bytes can be fetched through readback after the caller has executed
// the list and waited. Rows run from rowStart up to but not including rowEnd.
void FramebufferRAMCopy::recordCopyToRAM(RenderWorker* worker, RenderTarget& target, uint32_t width,
                                         uint8_t siz, uint8_t fmt, uint32_t rowStart, uint32_t rowEnd,
                                         uint32_t ditherPattern, uint32_t ditherRandomSeed,
                                         const ShaderLibrary& shaderLibrary) {
    const uint64_t rowBytes = rowBytesOf(width, siz);
    if (rowEnd <= rowStart || rowBytes == 0 || ramViewFormat(siz) == ferrin::RenderFormat::UNKNOWN ||
        target.isEmpty() || !worker->usable()) {
        return;
    }
    ferrin::RenderDevice* device = worker->device;
    target.resolve(worker, shaderLibrary);
    // The set is built on first use and kept on the target, so later copies from it skip this
    // step.
    if (!target.writeBackSet) {
        auto source = std::make_unique<FbWriteTextureDescriptorSet>(device);
        source->get()->setTexture(source->gInput, target.getTexture(), RenderTextureLayout::SHADER_READ,
                                  nullptr);
        target.writeBackSet = std::move(source);
    }

    // Room is made for all rows from 0, not just the copied ones, so a row has the same offset
    // here as in the framebuffer. At 640 bytes per row and rowEnd 240 that is 153600 bytes.
    UploadEntry& entry = copyTarget(worker, rowBytes * rowEnd);
    if (readbackCount_ == readbackEntries_.size()) {
        readbackEntries_.emplace_back();
    }
    ReadbackEntry& readback = readbackEntries_[readbackCount_++];
    const uint64_t needed = rowBytes * rowEnd;
    if (readback.size < needed) {
        readback.buffer =
            device->createBuffer({needed, ferrin::RenderHeapType::READBACK, ferrin::RenderBufferFlag::NONE});
        readback.size = readback.buffer ? needed : 0;
    }
    // The entry stays counted with size 0. When its turn comes, readback clamps the end to 0 and
    // returns 0, so the copies recorded after it still line up with their reads.
    if (!entry.buffer || !readback.buffer) {
        std::fprintf(stderr, "Lumara: a framebuffer copy to RAM has no GPU buffers; skipped\n");
        readback.size = 0;
        return;
    }
    if (!readback.set) {
        readback.set = std::make_unique<FbWriteBufferDescriptorSet>(device);
    }
    const View output = viewOf(entry, siz);
    // The set points at the upload entry's buffer, not at the readback buffer, so growing the
    // latter needs no rebinding while a new view id does.
    if (readback.bound != output.id) {
        readback.set->get()->setBuffer(readback.set->gOutput, entry.buffer.get(), 0, nullptr, output.view);
        readback.bound = output.id;
    }

    // A multisampled depth target has a pass of its own; colour uses one pass for any sample
    // count.
    const bool depth = fmt == depthFormat;
    const FixedPipeline& pass = !depth                                 ? shaderLibrary.fbWriteColor
                                : target.multisampling.sampleCount > 1 ? shaderLibrary.fbWriteDepthMS
                                                                       : shaderLibrary.fbWriteDepth;
    ferrin::RenderCommandList& list = *worker->commandList;
    const RenderBufferBarrier outputWrite{entry.buffer.get(), RenderBufferAccess::WRITE};
    const RenderTextureBarrier sourceRead{target.getTexture(), RenderTextureLayout::SHADER_READ};
    list.barriers(RenderBarrierStage::COMPUTE, &outputWrite, 1, &sourceRead, 1);
    // For rows 40 to 240 the offset is 40 and the height 200, which gives (200 + 7) / 8 = 25
    // groups down.
    const FbCommonCB constants{{0, rowStart},    {width, rowEnd - rowStart},     fmt, siz, ditherPattern,
                               ditherRandomSeed, shaderLibrary.usesHDR ? 1u : 0u};
    bindCompute(list, pass, constants);
    list.setComputeDescriptorSet(readback.set->get(), 0);
    list.setComputeDescriptorSet(target.writeBackSet->get(), 1);
    list.dispatch((width + 7) / 8, (rowEnd - rowStart + 7) / 8, 1);

    const RenderBufferBarrier toCopy[] = {{entry.buffer.get(), RenderBufferAccess::READ},
                                          {readback.buffer.get(), RenderBufferAccess::WRITE}};
    list.barriers(RenderBarrierStage::COPY, toCopy, 2, nullptr, 0);
    // The same offset is used in both buffers. With 640 bytes per row, rows 40 to 240 start at
    // byte 25600 and span 128000 bytes.
    const uint64_t offset = rowBytes * rowStart;
    list.copyBufferRegion({readback.buffer.get(), offset}, {entry.buffer.get(), offset},
                          rowBytes * (rowEnd - rowStart));
    bufferBarrier(list, RenderBarrierStage::COPY, readback.buffer.get(), RenderBufferAccess::READ);
}

// Takes the next recorded copy, in recording order, and moves on even when it returns 0. The entry
// stores just its size, so the caller must pass the row size and row range used for recording, and
// the worker must have finished.
uint32_t FramebufferRAMCopy::readback(uint8_t* rdram, uint32_t rdramSize, uint32_t address, uint32_t rowBytes,
                                      uint32_t rowStart, uint32_t rowEnd) {
    if (readbackCursor_ >= readbackCount_) {
        return 0;
    }
    ReadbackEntry& entry = readbackEntries_[readbackCursor_++];
    const uint64_t begin = uint64_t{rowBytes} * rowStart;
    // The end is clamped to the entry's size, which also covers copies that were skipped. The
    // target address is summed in 64 bits so that a start beyond the 32-bit range is refused
    // before the cast below could wrap it.
    const uint64_t end = std::min<uint64_t>(uint64_t{rowBytes} * rowEnd, entry.size);
    const uint64_t target = uint64_t{address} + begin;
    if (end <= begin || target > UINT32_MAX) {
        return 0;
    }
    const ferrin::RenderRange range{begin, end};
    const auto* mapped = static_cast<const uint8_t*>(entry.buffer->map(0, &range));
    if (mapped == nullptr) {
        return 0;
    }
    const uint32_t written = Lumara::readbackToRAM(rdram, rdramSize, static_cast<uint32_t>(target),
                                                   mapped + begin, static_cast<uint32_t>(end - begin));
    entry.buffer->unmap(0, nullptr);
    return written;
}

// The 8 stands for the two 4-byte counter buffers. Staging memory is as large as its device
// buffer, so an entry of 153600 bytes with staging counts as 307200.
uint64_t FramebufferRAMCopy::memoryBytes() const {
    uint64_t bytes = counterBuffer_ ? 8 : 0;
    for (const std::unique_ptr<UploadEntry>& entry : uploadEntries_) {
        bytes += entry->staging ? entry->size * 2 : entry->size;
    }
    for (const ReadbackEntry& entry : readbackEntries_) {
        bytes += entry.size;
    }
    return bytes;
}

// The entries go first because their sets refer to the counter buffer. Nothing here waits for the
// GPU, so the caller must make sure that no submitted work still uses these buffers.
void FramebufferRAMCopy::release() {
    uploadEntries_.clear();
    readbackEntries_.clear();
    counterSet_.reset();
    counterReadback_.reset();
    counterBuffer_.reset();
    uploadCount_ = readbackCount_ = readbackCursor_ = 0;
}

// Keeps just the newest entry as the base for the next comparison. With three uploads, entries 0
// and 2 trade places and the count becomes 1; the others keep their buffers for reuse. Copies not
// yet fetched by readback are forgotten.
void FramebufferRAMCopy::resetUploadHistory() {
    if (uploadCount_ > 1) {
        std::swap(uploadEntries_[0], uploadEntries_[uploadCount_ - 1]);
        uploadCount_ = 1;
    }
    readbackCount_ = 0;
    readbackCursor_ = 0;
}

} // namespace Lumara
