// The console framebuffers the renderer knows, by RDRAM address: what a closed framebuffer pair
// registers (size, pixel size, what it drew and when), which other framebuffers it overlapped, and
// the flag the present thread sets on the framebuffer it shows. One manager belongs to the
// display-list side, one to the shared frame resources.
//
// Also the record of TMEM ranges loaded from framebuffer memory, the rectangles such loads read and
// the ids of the tile copies that serve them (tmem_regions.cpp).
//
// Also the detection of CPU writes into framebuffer memory: RDRAM hashes and snapshots of the tracked
// framebuffers, and the choice between patching a framebuffer and dropping it.
//
// Also the upload of framebuffers the CPU wrote into scratch textures, each framebuffer's copies
// between guest memory and the GPU (framebuffer_ram.cpp), and the GPU work of the operations a pair
// carries: CPU writes drawn into targets, tile copies and their reinterpretations
// (framebuffer_operations.cpp).
#pragma once

#include "ferrin/render_framebuffer.h"
#include "ferrin/render_texture.h"
#include "lumara/frame/fixed_rect.h"
#include "lumara/frame/framebuffer_operation.h"
#include "lumara/frame/framebuffer_ram_copy.h"
#include "lumara/frame/scratch_texture_pool.h"
#include "lumara/frame/tmem_region.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Lumara {

class RenderTarget;
class RenderTargetManager;
class RenderWorker;
class ShaderLibrary;

struct Framebuffer {
    enum DrawnType : uint32_t { NotDrawn = 0, DrawnAsColor = 1, DrawnAsDepth = 2 };
    static constexpr uint8_t depthFormat = 5;

    uint32_t address = 0;
    uint32_t addressEnd = 0; // address + row bytes x height
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0; // largest height while width and siz stayed
    FixedRect drawnArea;
    uint8_t fmt = 0; // of the last pair that used it; depthFormat as a depth image
    uint32_t drawnType = NotDrawn;
    uint64_t lastWriteId = 0;     // tile id taken when a pair that draws into it closed
    uint32_t cpuWrittenBytes = 0; // bytes the CPU changed less bytes the GPU drew, not below 0
    uint32_t maxBytes = 0;        // largest row bytes x drawn height registered
    uint64_t ramHash = 0;         // of its maxBytes RDRAM bytes at the last check
    uint32_t uploadedRows = 0;    // snapshot rows already drawn into its target this frame
    uint32_t ditherCounts[4] = {};
    std::unordered_map<uint64_t, uint64_t> tileCopyIds; // tile hash -> tile copy made from it
    uint64_t tileGeneration = 0;                        // generation and lastWriteId at which
    uint64_t tileWriteStamp = 0;                        // tileCopyIds was last valid
    bool widthChanged = false;
    bool sizChanged = false;
    bool overlapped = false;
    std::atomic<bool> displayed{false}; // set by the present thread, read by the workload thread
    bool usedAsDepth = false;           // a pair took it as its depth image
    FramebufferRAMCopy ramCopy;
    std::vector<uint32_t> swapBuffer; // the rows of the last upload in the console's byte order
    uint64_t lastUsedGeneration = 0;  // the manager's generation when last registered or uploaded

    // RAM tracking covers framebuffers registered since the last clearRAMTracking that drew bytes.
    bool tracksRAM() const { return maxHeight != 0 && maxBytes != 0; }
    // Adds the bytes the CPU changed (from a count of changed pixels); true when they reach a quarter
    // of what the GPU drew, so the framebuffer is better dropped and rebuilt from RAM than patched.
    bool addCPUWrites(uint32_t changedPixels);

    uint32_t imageRowBytes(uint32_t pixels) const { return (pixels << siz) >> 1; }
    void resetDrawnArea() {
        drawnType = NotDrawn;
        drawnArea.reset();
    }
    bool isDrawnAsOtherType(uint32_t type) const { return drawnType != NotDrawn && drawnType != type; }
    void clearOverlapFlags() { widthChanged = sizChanged = overlapped = false; }
    void addCounters(const uint32_t counts[4]) {
        for (int i = 0; i < 4; i++) ditherCounts[i] += counts[i];
    }
    // The first dither mode with the most draw calls.
    uint32_t dominantDither() const;

    // The RAM side (framebuffer_ram.cpp). `rows` points at the first row to upload, of which
    // `available` bytes may be read; the rest of the rows upload as zeros.
    //
    // Uploads `rowCount` rows of guest memory into the pair; answers the pixels that changed since the
    // previous upload (every pixel for a first upload).
    uint32_t copyRAMToTexture(RenderWorker* worker, ScratchTexturePair& pair, const uint8_t* rows,
                              uint32_t available, uint32_t rowCount, uint8_t imageFmt, bool firstUpload,
                              const ShaderLibrary& shaderLibrary);
    // Rows [rowStart, rowStart + rowCount) of the framebuffer whose first row `firstRow` points at, in a
    // new pair of the pool (depth for use Depth); null when nothing was uploaded.
    ScratchTexturePair* uploadRAMToScratchTexture(RenderWorker* worker, ScratchTexturePool& pool,
                                                  uint32_t use, uint8_t fmt, const uint8_t* firstRow,
                                                  uint32_t available, uint32_t rowStart, uint32_t rowCount,
                                                  const ShaderLibrary& shaderLibrary);
    // The same from the snapshot of those rows taken for the pair index; null without one.
    ScratchTexturePair* uploadRAMSnapshot(RenderWorker* worker, const RAMSnapshotStore& store,
                                          ScratchTexturePool& pool, uint32_t use, uint8_t imageFmt,
                                          uint32_t pairIndex, uint32_t rowStart, uint32_t rowCount,
                                          const ShaderLibrary& shaderLibrary);
    // Records the copy of rows [rowStart, rowEnd) of the target into the console's format.
    void recordCopyToRAM(RenderWorker* worker, RenderTarget& target, uint32_t rowStart, uint32_t rowEnd,
                         uint32_t ditherPattern, uint32_t ditherRandomSeed,
                         const ShaderLibrary& shaderLibrary);
    // After the GPU work: writes the next recorded copy's rows [rowStart, rowEnd) of `imageWidth`
    // pixels into guest memory at the framebuffer's address; answers the bytes written.
    uint32_t readbackToRAM(uint8_t* rdram, uint32_t rdramSize, uint32_t imageWidth, uint32_t rowStart,
                           uint32_t rowEnd);
};

// A GPU copy of a rectangle of a framebuffer that draws sample in place of the framebuffer's memory,
// or the reinterpretation of such a copy in another pixel size or format.
struct TileCopy {
    uint64_t id = 0;
    std::unique_ptr<ferrin::RenderTexture> texture;
    std::unique_ptr<ferrin::RenderFramebuffer> framebuffer;
    uint32_t alignedWidth = 0;  // the requested size rounded up to 32: copies of one such size are
    uint32_t alignedHeight = 0; // handed out again for each other
    uint32_t textureWidth = 0;  // of the texture, multiples of 32
    uint32_t textureHeight = 0;
    uint32_t address = 0; // of the source framebuffer
    uint32_t left = 0;    // position and size at the target resolution
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    TextureCopyCB copyConstants = {};
    uint32_t ditherPattern = 0;
    uint64_t generation = 0;  // when it was last handed out
    float texelScale = 1.0f;  // of a reinterpretation: 2 to the power of the pixel size difference
    // How a draw samples the copy: whether the tile's origin scales with the copy (S, T), and the
    // console texel shift and mask of a reinterpretation (identity for a plain copy).
    bool ulScale[2] = {true, true};
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    bool colorReload = false; // the source's colour target was made or grown for this copy
    bool depthReload = false; // the same for its depth target
    bool newTexture = false;  // its contents are undefined until the first copy
    bool invalid = false;     // its source disappeared: nothing is recorded for it
};

// What the framebuffer operations of a pair need to record their GPU work; the worker's list is open.
struct FramebufferOperationContext {
    RenderWorker* worker = nullptr;
    const ShaderLibrary* shaderLibrary = nullptr;
    RenderTargetManager* targetManager = nullptr;
    ScratchTexturePool* scratchPool = nullptr;   // where WriteChanges find their pairs
    const RAMSnapshotStore* snapshots = nullptr; // the RAM as each pair saw it; may be null
    uint32_t pairIndex = 0;                      // of the pair being drawn
    std::array<float, 4> resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
    // The raw TMEM texture holding a palette, by the palette's hash, or null; may be empty (the dummy
    // palette serves).
    std::function<ferrin::RenderTexture*(uint64_t)> tlutTexture;
};

class FramebufferManager {
public:
    // Full syncs a scratch pair or a framebuffer's GPU copies must go unused before releaseStale may
    // free them, and what the pool and the copies together may take before it does: 256 MiB.
    static constexpr uint64_t staleFrames = 600;
    static constexpr uint64_t memoryBudget = 256ull << 20;

    FramebufferManager();
    ~FramebufferManager();

    // The framebuffer at the address, made when there is none.
    Framebuffer& get(uint32_t address);
    // The same, registered with a size: the change flags say whether width or pixel size differ from
    // the previous registration.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    // The framebuffer at the address, or null.
    Framebuffer* find(uint32_t address);
    // Among the framebuffers whose memory overlaps [start, end), the one written last; null when none.
    Framebuffer* findMostRecentContaining(uint32_t start, uint32_t end);
    // Flags every other framebuffer that overlaps [start, end).
    void markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end);
    // Removes the framebuffers at the addresses; absent ones are skipped.
    void destroyFramebuffers(const std::vector<uint32_t>& addresses);
    uint64_t nextTileId() { return ++tileIdCounter_; }
    uint64_t currentGeneration() const { return generation_; }
    // At every full sync: scratch textures are free again, tile copies of earlier generations may
    // be handed out again and the frame's reinterpretations are forgotten.
    void resetTracking();
    // Every framebuffer's next upload compares with its newest bytes only (at every full sync).
    void resetUploadHistories();

    // RAM tracking. `rdram` is RDRAM offset 0 and `rdramSize` its length: ranges past the end are cut
    // short. Hashes are taken of the framebuffers that tracksRAM(), and compared for every framebuffer
    // that drew bytes, so CPU writes into one not registered since the last full sync still show.
    void clearRAMTracking();
    void hashTrackedRAM(const uint8_t* rdram, uint32_t rdramSize);
    // Empties changed, then lists every framebuffer whose bytes no longer match its hash,
    // keeping the new hashes when storeHashes is set.
    void findChangedFramebuffers(const uint8_t* rdram, uint32_t rdramSize, std::vector<Framebuffer*>& changed,
                                 bool storeHashes);
    void storeRAMSnapshots(RAMSnapshotStore& store, const uint8_t* rdram, uint32_t rdramSize, uint32_t index);
    // Uploads each listed framebuffer's rows into a scratch pair of the pool and adds what the CPU
    // changed to its balance. Operations is emptied first and gets a WriteChanges for each upload to
    // draw into the framebuffer's targets; with discard, a framebuffer whose balance reached a quarter
    // of its bytes goes to the discard list instead, to be dropped and rebuilt from RAM.
    void uploadRAM(RenderWorker* worker, const std::vector<Framebuffer*>& framebuffers,
                   ScratchTexturePool& pool, const uint8_t* rdram, uint32_t rdramSize, bool discard,
                   std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discarded,
                   const ShaderLibrary& shaderLibrary);
    ScratchTexturePool& scratchTextures() { return scratchTextures_; }
    // While the scratch pool and the framebuffers' GPU copies take more than `budget` bytes, frees
    // stale scratch pairs, then the GPU copies of the framebuffers unused longest (their records and
    // RAM tracking stay); answers how many it freed. Call only when no recorded work still uses them,
    // and not under a lock that the present thread waits on: freeing GPU objects can take a while.
    size_t releaseStale(uint64_t budget = memoryBudget);

    // TMEM regions, in 64-bit words. A load first removes what it overwrites of [tmemWord & wrapMask,
    // + words), wrapping past wrapMask + 1.
    void discardTMEMRegions(uint32_t tmemWord, uint32_t words, uint32_t wrapMask);
    // Records the words a load from the framebuffer filled; split adds the same words of the upper half.
    // The regions made are appended to created when it is given.
    void recordTMEMLoad(uint32_t framebufferAddress, uint32_t tmemWord, uint32_t words, uint32_t wrapMask,
                        bool split, bool overlaps, std::vector<TMEMRegion*>* created);
    // The tile copy that serves a sampled tile reading TMEM words [start, end), and whether a region
    // it (or, with searchPalette, its palette) overlaps was loaded over drawn rows.
    TMEMRegionAnswer findTMEMRegion(uint32_t start, uint32_t end, uint32_t lineWidth, uint8_t siz,
                                    uint8_t fmt, bool searchPalette, uint32_t paletteIndex) const;
    void resetTMEMRegionMarks();
    const std::list<TMEMRegion>& tmemRegions() const { return tmemRegions_; }

    // The rectangle of the framebuffer a load of [start, end) reads (lineWidth texels per line and
    // lineCount lines, 0 when the load has none); false when it is not one.
    bool makeFramebufferTile(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                             uint32_t lineCount, FramebufferTile& tile) const;
    // A tile copy of the size rounded up to 32: one of an earlier generation is reused, else a new id.
    uint64_t acquireTileCopyId(uint32_t width, uint32_t height);
    static void makeTileCopyOperation(FramebufferOperation& operation, uint64_t id,
                                      const FramebufferTile& tile);
    static void makeReinterpretTileOperation(FramebufferOperation& operation,
                                             const FramebufferOperation::ReinterpretTileOperands& operands);
    const TileCopy* findTileCopy(uint64_t id) const;
    void clearTileCopies() { tileCopies_.clear(); }
    // The frame's reinterpretations of tile copies by the digest of how they read their source: the
    // tile copy made for it, 0 when none was made this frame.
    uint64_t findReinterpretation(uint64_t digest) const;
    void recordReinterpretation(uint64_t digest, uint64_t tileCopyId);

    // Framebuffer operations (framebuffer_operations.cpp), run when a pair is drawn: the tile copies
    // are sized and made, then the GPU work is recorded in the operations' order, each kind batched.
    void performOperations(const FramebufferOperationContext& context,
                           const std::vector<FramebufferOperation>& operations);
    void resetCounter() { reinterpretSetsUsed_ = 0; }
    void prepareOperations(const FramebufferOperationContext& context,
                           const std::vector<FramebufferOperation>& operations);
    void recordOperations(const FramebufferOperationContext& context,
                          const std::vector<FramebufferOperation>& operations);

private:
    // Removes or trims the regions over words [start, end), which does not wrap.
    void discardTMEMRange(uint32_t start, uint32_t end);
    void prepareTileCopy(const FramebufferOperationContext& context, const FramebufferOperation& operation);
    void prepareReinterpretTile(const FramebufferOperationContext& context,
                                const FramebufferOperation& operation);
    // Gives the copy a texture and framebuffer of at least its size.
    void ensureTileCopyTexture(const FramebufferOperationContext& context, TileCopy& copy);
    ferrin::RenderTexture* dummyTLUT(const FramebufferOperationContext& context);

    std::mutex mutex_; // the map only: records never move once made
    std::map<uint32_t, std::unique_ptr<Framebuffer>> framebuffers_;
    uint64_t generation_ = 0;
    uint64_t tileIdCounter_ = 0;
    std::list<TMEMRegion> tmemRegions_; // in insertion order; nodes never move
    std::map<uint64_t, TileCopy> tileCopies_;
    std::unordered_map<uint64_t, uint64_t> reinterpretations_; // emptied at every full sync
    ScratchTexturePool scratchTextures_;
    std::unique_ptr<ferrin::RenderTexture> dummyTLUT_;
    std::vector<std::unique_ptr<FbReinterpretDescriptorSet>> reinterpretSets_;
    uint32_t reinterpretSetsUsed_ = 0;
};

} // namespace Lumara
