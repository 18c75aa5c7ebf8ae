// The texture cache: owns every GPU texture the renderer samples for texture memory. Callers queue
// upload requests keyed by texture hash; the "Lumara Texture" thread turns each batch into textures
// (copied on the copy queue, decoded from TMEM bytes on the direct queue, one GPU wait per batch)
// and publishes them in the texture map, where the renderer finds them by hash and the display-list
// state evicts those left unused. Textures released while frames may still sample them are freed
// once every lock holder that could have seen them has let go.
// Texture packs replace textures by hash: the thread looks every new texture up in the loaded packs
// (the last pack first) and installs the replacement file, loaded on the thread, by the stream
// workers in the background with a low-mip stand-in meanwhile, or preloaded with the pack.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_command_list.h"
#include "ferrin/render_device.h"
#include "ferrin/render_pool.h"
#include "ferrin/render_sync.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/textures/replacement_packs.h"
#include "lumara/textures/resolved_replacement.h"
#include "lumara/textures/stream_workers.h"
#include "lumara/textures/texture.h"
#include "lumara/textures/texture_map.h"
#include "lumara/textures/texture_upload.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Lumara {

class FileSystem;
class RenderWorker;
class ShaderLibrary;

class TextureCache final : public TextureUploadQueue {
public:
    // The application's "Texture Direct" and "Texture Copy" workers (not owned) and its shader
    // library with the texture decoder. Starts the "Lumara Texture" thread, then streamWorkerCount
    // stream workers.
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamWorkerCount,
                 const ShaderLibrary* shaderLibrary);
    // Drops the stream requests not taken, waits for the stream workers and stops them; lets the
    // thread finish the batch it works on (requests queued before are still made), joins it, then
    // frees the GPU objects and every texture.
    ~TextureCache();

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // A texture from the bytes of a DDS or PNG file, its copy recorded into the command list; null
    // for bytes that are neither or do not decode. The caller keeps the upload buffer until the copy ran.
    static std::unique_ptr<Texture> loadTextureFromBytes(ferrin::RenderDevice* device,
                                                         ferrin::RenderCommandList* commandList,
                                                         const uint8_t* bytes, size_t size,
                                                         std::unique_ptr<ferrin::RenderBuffer>& uploadBuffer);

    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, size_t byteCount,
                            uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& loadTile,
                            bool decodeTMEM) override;
    // Returns once every request queued so far is in the texture map.
    void waitForGPUUploads();

    // The hash's slot and what sampling it needs, marking it used at the frame; false with slot 0
    // for a hash the cache does not hold.
    bool useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t& index, std::array<float, 2>& scale,
                    std::array<float, 3>& dimensions, bool& hasReplacement, bool& hasMipmaps,
                    bool& halfShift);
    bool useTextureIndex(uint64_t hash, uint64_t submissionFrame, uint32_t& index);
    Texture* getTexture(uint32_t index);
    // Evicts the textures left unused (see TextureMap::evict) and answers their hashes, which may be
    // requested again.
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes);

    // Holders that may sample textures: a released texture is freed once every holder that held the
    // lock when it was released has let go. A thread releases the hold it took last.
    void incrementLock();
    void decrementLock();

    // Released textures not freed yet (the inspector's count of what the lock holds back).
    size_t releasedTextureCount() const;

    // Whether any loaded pack resolved the hash (as given, whatever the pack's hash version).
    bool hasReplacement(uint64_t hash) const;

    // Replaces the loaded packs with the sources, in order (a later pack wins over an earlier one):
    // reads their databases and low-mip caches, preloads what they mark so before returning, and makes
    // every texture held look its replacement up again. False when a source is no pack; then none is
    // loaded. Raises std::filesystem::filesystem_error when a source's status cannot be queried.
    bool loadReplacementDirectories(const std::vector<ReplacementDirectory>& sources);
    bool loadReplacementDirectory(const ReplacementDirectory& source);
    // Unloads every pack: no texture shows a replacement afterwards.
    void clearReplacementDirectories();
    // Under the texture-map mutex: the textures held look their replacements up again (only the
    // packs' entries for `onlyHash` when it is not 0); clearPending drops the lookups not applied yet.
    void refreshReplacements(bool clearPending, uint64_t onlyHash);
    // Under the texture-map mutex: appends the replacement of the texture, from the last pack that has
    // one, each pack looked up with the texture's hash in that pack's hash version.
    void resolveReplacements(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                             const TileDescriptor& loadTile, const std::vector<uint8_t>& bytesTMEM,
                             bool decodeTMEM, std::vector<ResolvedReplacement>& resolved,
                             uint64_t restrictHash);
    // Editing the database of a pack loaded alone from a folder; each does nothing (or answers
    // false) otherwise. The defaults re-resolve the pack's entries and every texture looks its
    // replacement up again; the per-hash setters change the hash's entry, and its texture when the
    // entry found a file. Saving writes the folder's "lumara.json", keeping the one it replaces.
    void setReplacementDefaultOperation(ReplacementOperation operation);
    void setReplacementDefaultShift(ReplacementShift shift);
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    void setReplacementShift(uint64_t hash, ReplacementShift shift);
    // Drops the entries without a path that found no file; they leave the folder with the next save.
    void removeUnusedEntriesFromDatabase();
    bool saveReplacementDatabase();
    // Makes the file at relativePath (in the folder pack) the hash's replacement with the given shift:
    // the database entry is added or overwritten and the texture shows it from the thread's next cycle.
    // False, with nothing changed, when the pack is not editable or the file cannot be read or decoded.
    bool addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift);

    // The budget of the replacement pool; the next cycle of the thread evicts down to it.
    void setReplacementPoolMaxSize(uint64_t bytes);
    void getReplacementPoolStats(uint64_t& used, uint64_t& cached, uint64_t& max);

    // Queues replacement files for the stream workers, in one go: the last of them is served first.
    void queueStreamRequests(std::vector<StreamRequest> requests);
    // Returns once no stream worker is busy and no request waits (clearRequests drops those first).
    void waitForStreamWorkers(bool clearRequests);
    // Microseconds a stream file load took on average; 0 before the first.
    uint64_t getAverageStreamLoadTime();
    void addStreamLoadTime(uint64_t microseconds);
    uint64_t streamLoadCount();

    // The renderer's texture snapshot reads the map directly under this mutex.
    TextureMap textureMap;
    mutable std::mutex textureMapMutex;

private:
    friend class StreamThread;

    struct NewTexture {
        uint64_t hash;
        std::unique_ptr<Texture> texture;
    };
    // A lookup to apply, made while the packs of `generation` were loaded.
    struct PendingReplacement {
        ResolvedReplacement record;
        uint64_t generation;
    };
    // A replacement to show over a slot; dropped when the packs changed since it was found.
    struct ReplacementInstall {
        uint64_t hash;
        Texture* texture;
        bool halfShift;
        bool refCounted;
        uint64_t generation;
    };
    struct Holder {
        std::thread::id thread;
        uint64_t start; // lockSequence_ when the hold began
    };
    struct ReleasedTexture {
        uint64_t releasedAt; // lockSequence_ when the texture left the map
        std::unique_ptr<Texture> texture;
    };

    void createNeutralTexture();
    void threadLoop();
    // Under textureMapMutex: stores the entry in the database and, when the first pack resolved the
    // hash, its choices in that pack's record, and looks the hash up again.
    void updateReplacement(uint64_t hash, const ReplacementTexture& entry);
    // Under textureMapMutex: hands streamed textures to the replacement map, their barriers to the
    // shader-read layout into `ready`, and the lookups that waited for them into `toApply`.
    void registerStreamedTextures(std::vector<StreamedTexture>& streamed,
                                  std::vector<PendingReplacement>& toApply,
                                  std::vector<ferrin::RenderTextureBarrier>& ready);
    // Under textureMapMutex: finds or loads each lookup's texture (files loaded here are recorded into
    // the copy list) or has it streamed, and lists what to show.
    void applyReplacements(const std::vector<PendingReplacement>& toApply,
                           ferrin::RenderCommandList* copyList,
                           std::vector<ferrin::RenderTextureBarrier>& ready,
                           std::vector<ReplacementInstall>& installs);
    // One cycle's GPU work from begin to publication.
    void processBatch(std::vector<TextureUpload>& batch, std::vector<PendingReplacement>& toApply,
                      std::vector<ferrin::RenderTextureBarrier>& afterDispatch);
    // Under textureMapMutex: takes what the map released into the deferred list.
    void takeReleasedTextures();
    // Under textureMapMutex: frees the released textures no holder can still sample.
    void freeUnreachableTextures();

    // For the stream workers. The device their render workers use.
    ferrin::RenderDevice* streamDevice() const;
    // Waits for a request or for `running` to clear; takes the newest request. False without one.
    bool takeStreamRequest(const std::atomic<bool>& running, StreamRequest& request);
    void stopStreamThread(std::atomic<bool>& running);
    // The file system of a pack; null for a pack index the replacement map does not have.
    FileSystem* streamFileSystem(uint32_t packIndex);
    void handOverStreamedTexture(StreamedTexture streamed);

    const ShaderLibrary* shaderLibrary_;
    RenderWorker* directWorker_;
    RenderWorker* copyWorker_;

    std::vector<TextureUpload> uploadQueue_;
    std::vector<StreamedTexture> streamedTextures_;                               // under uploadQueueMutex_
    std::vector<PendingReplacement> pendingReplacements_;                         // under uploadQueueMutex_
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> replacementUploadBuffers_; // of the current cycle
    std::vector<uint8_t> replacementFileBuffer_;
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> tmemUploadBuffers_;
    std::vector<std::unique_ptr<TextureDecodeDescriptorSet>> decodeDescriptorSets_;
    std::mutex uploadQueueMutex_;
    std::condition_variable uploadQueueChanged_;
    std::condition_variable uploadQueueFinished_;
    std::atomic<bool> textureCacheThreadRunning_{false};

    // The stream workers' queue: taken from the back, the newest first.
    std::deque<StreamRequest> streamRequests_;
    std::mutex streamMutex_;
    std::condition_variable streamChanged_;
    std::condition_variable streamIdle_;
    int32_t streamActiveCount_ = 0; // workers not waiting for a request
    uint32_t streamWorkerCount_ = 0;

    std::mutex streamStatsMutex_;
    uint64_t streamLoadTimeTotal_ = 0;
    uint64_t streamLoadCount_ = 0;

    // Records the packs' low-mip uploads on the copy queue.
    std::unique_ptr<ferrin::RenderCommandList> loaderCommandList_;
    std::unique_ptr<ferrin::RenderCommandFence> loaderFence_;
    std::unique_ptr<ferrin::RenderCommandSemaphore> copyDoneSemaphore_;
    std::unique_ptr<ferrin::RenderPool> uploadPool_;
    std::mutex uploadPoolMutex_;

    int32_t lockCounter_ = 0;
    uint64_t lockSequence_ = 0;
    std::vector<Holder> holders_;
    std::vector<ReleasedTexture> releasedTextures_;

    // Last: the threads start once everything they read exists.
    std::thread textureCacheThread_;
    std::vector<std::unique_ptr<StreamThread>> streamThreads_;
};

} // namespace Lumara
