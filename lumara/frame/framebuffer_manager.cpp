/*
 * Keeps one framebuffer record per RDRAM address and works out which of them the CPU has written
 * to. A sized lookup sets a record's extent and stamps it with the current generation. Hashing RAM
 * stores a baseline that a later comparison turns into a list of changed framebuffers, and the
 * upload step turns that list into texture copies and write operations. Memory is reclaimed by
 * age, counted in the generations that resetting the tracking advances. Walks over the map of
 * records, and changes to it, hold the mutex.
 */
#include "lumara/frame/framebuffer_manager.h"

#include "lumara/shaders/shader_library.h"

#include <xxhash.h>

#include <algorithm>
#include <iterator>

namespace Lumara {

namespace {

// Both ranges are half-open, so ranges that only touch do not overlap: a framebuffer ending at
// 0x2000 misses a start of 0x2000.
bool overlaps(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    return start < framebuffer.addressEnd && framebuffer.address < end;
}

// XXH3-64 of the framebuffer's tracked bytes, as far as they lie in RDRAM.
uint64_t hashRAM(const Framebuffer& framebuffer, const uint8_t* rdram, uint32_t rdramSize) {
    // A size of zero hashes no bytes, and the pointer then stays at the start of RDRAM instead of
    // being moved to an address outside it.
    const uint32_t size =
        clampToRDRAM(framebuffer.address, framebuffer.maxBytes, rdramSize, "framebuffer hash");
    return XXH3_64bits(rdram + (size != 0 ? framebuffer.address : 0), size);
}

} // namespace

bool Framebuffer::addCPUWrites(uint32_t changedPixels) {
    // The shift by siz counts half bytes, which the final shift halves: 100 pixels at siz 2 are
    // 400 half bytes, so 200 bytes. At siz 0 an odd pixel count rounds down.
    const uint64_t bytes = (uint64_t{changedPixels} << siz) >> 1;
    // Saturates instead of wrapping, since a wrapped total would fall back below the threshold.
    cpuWrittenBytes =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{cpuWrittenBytes} + bytes, UINT32_MAX));
    // The total builds up over calls, so several small writes can together reach a quarter of the
    // tracked bytes.
    return cpuWrittenBytes >= maxBytes / 4;
}

Framebuffer& FramebufferManager::get(uint32_t address) {
    std::lock_guard lock(mutex_);
    // The map owns each framebuffer through a pointer, so references handed out stay valid when
    // other addresses are added, until the entry is destroyed.
    std::unique_ptr<Framebuffer>& framebuffer = framebuffers_[address];
    if (!framebuffer) {
        framebuffer = std::make_unique<Framebuffer>();
        framebuffer->address = address;
    }
    return *framebuffer;
}

Framebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer& framebuffer = get(address);
    // Both flags compare with the previous use and must be set before siz and width are
    // overwritten below.
    framebuffer.widthChanged = framebuffer.width != width;
    framebuffer.sizChanged = framebuffer.siz != siz;
    const bool same = !framebuffer.widthChanged && !framebuffer.sizChanged;
    // The tallest height survives only while width and siz stay the same: 240 rows followed by 200
    // keep 240, but with a new width the result is 200.
    framebuffer.maxHeight = same ? std::max(framebuffer.maxHeight, height) : height;
    framebuffer.height = height;
    framebuffer.lastUsedGeneration = generation_;
    framebuffer.siz = siz;
    framebuffer.width = width;
    // Computed in 64 bits and clamped, because a wrapped end would lie below the start and break
    // the overlap test. With 640 bytes a row and 240 rows, 0x100000 ends at 0x125800.
    const uint64_t end = uint64_t{address} + uint64_t{framebuffer.imageRowBytes(width)} * height;
    framebuffer.addressEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    return framebuffer;
}

Framebuffer* FramebufferManager::find(uint32_t address) {
    std::lock_guard lock(mutex_);
    auto found = framebuffers_.find(address);
    return found == framebuffers_.end() ? nullptr : found->second.get();
}

// An overlap is enough; the framebuffer need not cover the whole range. The highest lastWriteId
// wins, and the answer is null when nothing overlaps.
Framebuffer* FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    std::lock_guard lock(mutex_);
    Framebuffer* latest = nullptr;
    for (auto& [address, framebuffer] : framebuffers_) {
        if (overlaps(*framebuffer, start, end) &&
            (latest == nullptr || framebuffer->lastWriteId > latest->lastWriteId)) {
            latest = framebuffer.get();
        }
    }
    return latest;
}

// Flags the other framebuffers touching the range and leaves the given one alone. The flag is only
// ever set here, not cleared.
void FramebufferManager::markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    std::lock_guard lock(mutex_);
    for (auto& [address, other] : framebuffers_) {
        if (other.get() != &framebuffer && overlaps(*other, start, end)) {
            other->overlapped = true;
        }
    }
}

// Pointers and references to these framebuffers dangle afterwards. Addresses without an entry are
// ignored.
void FramebufferManager::destroyFramebuffers(const std::vector<uint32_t>& addresses) {
    std::lock_guard lock(mutex_);
    for (uint32_t address : addresses) {
        framebuffers_.erase(address);
    }
}

void FramebufferManager::resetTracking() {
    scratchTextures_.resetUsage();
    reinterpretations_.clear();
    // Ages every framebuffer by one generation; releaseStale measures idleness against this
    // counter.
    ++generation_;
}

// Zero means nothing was recorded for the digest, so zero cannot serve as a recorded tile copy id.
uint64_t FramebufferManager::findReinterpretation(uint64_t digest) const {
    const auto found = reinterpretations_.find(digest);
    return found != reinterpretations_.end() ? found->second : 0;
}

void FramebufferManager::recordReinterpretation(uint64_t digest, uint64_t tileCopyId) {
    reinterpretations_[digest] = tileCopyId;
}

void FramebufferManager::resetUploadHistories() {
    std::lock_guard lock(mutex_);
    for (auto& [address, framebuffer] : framebuffers_) {
        framebuffer->ramCopy.resetUploadHistory();
    }
}

void FramebufferManager::clearRAMTracking() {
    std::lock_guard lock(mutex_);
    for (auto& [address, framebuffer] : framebuffers_) {
        // With zero here, the next sized get takes its height as it is instead of the larger of
        // old and new.
        framebuffer->maxHeight = 0;
        std::fill(std::begin(framebuffer->ditherCounts), std::end(framebuffer->ditherCounts), 0u);
    }
}

void FramebufferManager::hashTrackedRAM(const uint8_t* rdram, uint32_t rdramSize) {
    std::lock_guard lock(mutex_);
    for (auto& [address, framebuffer] : framebuffers_) {
        if (framebuffer->tracksRAM()) {
            framebuffer->ramHash = hashRAM(*framebuffer, rdram, rdramSize);
        }
    }
}

// Compares against the hashes stored earlier. Without storeHashes the baseline stays, so the same
// change is reported again by the next call.
void FramebufferManager::findChangedFramebuffers(const uint8_t* rdram, uint32_t rdramSize,
                                                 std::vector<Framebuffer*>& changed, bool storeHashes) {
    changed.clear();
    std::lock_guard lock(mutex_);
    for (auto& [address, framebuffer] : framebuffers_) {
        if (framebuffer->maxBytes == 0) {
            continue;
        }
        const uint64_t hash = hashRAM(*framebuffer, rdram, rdramSize);
        if (hash != framebuffer->ramHash) {
            changed.push_back(framebuffer.get());
            if (storeHashes) {
                framebuffer->ramHash = hash;
            }
        }
    }
}

void FramebufferManager::storeRAMSnapshots(RAMSnapshotStore& store, const uint8_t* rdram, uint32_t rdramSize,
                                           uint32_t index) {
    std::lock_guard lock(mutex_);
    for (auto& [address, framebuffer] : framebuffers_) {
        const uint32_t size = clampToRDRAM(address, framebuffer->maxBytes, rdramSize, "framebuffer snapshot");
        if (size != 0) {
            store.store(index, address, rdram + address, size);
        }
    }
}

// Replaces the contents of operations but appends to discarded, which the caller clears. The
// framebuffer pointers must stay live throughout, and each operation names its texture pair by id
// only.
void FramebufferManager::uploadRAM(RenderWorker* worker, const std::vector<Framebuffer*>& framebuffers,
                                   ScratchTexturePool& pool, const uint8_t* rdram, uint32_t rdramSize, bool discard,
                                   std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discarded,
                                   const ShaderLibrary& shaderLibrary) {
    operations.clear();
    for (Framebuffer* framebuffer : framebuffers) {
        const uint64_t bytes = uint64_t{framebuffer->imageRowBytes(framebuffer->width)} * framebuffer->height;
        const uint32_t available =
            clampToRDRAM(framebuffer->address, static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)),
                         rdramSize, "framebuffer upload");
        if (available == 0) {
            continue;
        }
        framebuffer->lastUsedGeneration = generation_;
        ScratchTexturePair& pair = pool.useTexturePair(worker, framebuffer->fmt == Framebuffer::depthFormat,
                                                       framebuffer->width, framebuffer->height, shaderLibrary.usesHDR);
        // The copy comes before the discard decision, because that decision needs its count of
        // changed pixels.
        const uint32_t changed =
            framebuffer->copyRAMToTexture(worker, pair, rdram + framebuffer->address, available, framebuffer->height,
                                          framebuffer->fmt, false, shaderLibrary);
        // addCPUWrites stands first so that the written bytes are counted even when discard is
        // off. A framebuffer that is discarded gets no write operation.
        if (framebuffer->addCPUWrites(changed) && discard) {
            discarded.push_back(framebuffer->address);
            continue;
        }
        FramebufferOperation& operation = operations.emplace_back();
        operation.kind = FramebufferOperation::WriteChanges;
        operation.writeChanges = {framebuffer->address, pair.id};
    }
}

// Frees scratch textures first, then the RAM copies of framebuffers idle for at least staleFrames
// generations, oldest first, until the total fits the budget. With a budget of 100, a total of 130
// and stale copies of 20 each, two go and 90 remains. Copies used more recently are kept even if
// the total stays over budget. The framebuffer entries themselves remain in the map.
size_t FramebufferManager::releaseStale(uint64_t budget) {
    size_t released = scratchTextures_.releaseStale(budget, staleFrames);
    std::lock_guard lock(mutex_);
    uint64_t total = scratchTextures_.memoryBytes();
    std::vector<Framebuffer*> stale;
    for (auto& [address, framebuffer] : framebuffers_) {
        const uint64_t bytes = framebuffer->ramCopy.memoryBytes();
        total += bytes;
        if (bytes != 0 && generation_ - framebuffer->lastUsedGeneration >= staleFrames) {
            stale.push_back(framebuffer.get());
        }
    }
    std::sort(stale.begin(), stale.end(), [](const Framebuffer* a, const Framebuffer* b) {
        return a->lastUsedGeneration < b->lastUsedGeneration;
    });
    for (Framebuffer* framebuffer : stale) {
        if (total <= budget) {
            break;
        }
        // The size has to be read before the release below gives the memory up.
        total -= framebuffer->ramCopy.memoryBytes();
        framebuffer->ramCopy.release();
        framebuffer->swapBuffer = {};
        ++released;
    }
    return released;
}

} // namespace Lumara
