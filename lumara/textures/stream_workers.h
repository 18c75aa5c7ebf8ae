// The stream workers: threads that read and decode replacement files off the texture-cache thread, so
// that a cycle of that thread never waits for a file. Each has its own copy-queue render worker, so
// several files decode and upload at once; the newest request is served first.
#pragma once

#include "ferrin/render_buffer.h"
#include "lumara/frame/render_worker.h"
#include "lumara/textures/texture.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace Lumara {

class TextureCache;

// A replacement file waiting for a stream worker.
struct StreamRequest {
    uint32_t packIndex = 0;   // the pack's position in load order
    std::string relativePath; // forward slashes
    bool preload = false;     // the loaded texture stays in the replacement pool
    uint64_t generation = 0;  // of the packs loaded when it was asked for
};

// A replacement texture loaded outside the texture-cache thread, in the copy-destination layout until
// that thread installs it.
struct StreamedTexture {
    std::unique_ptr<Texture> texture;
    uint32_t packIndex = 0;
    std::string relativePath;
    bool preload = false;
    uint64_t generation = 0;
};

class StreamThread {
public:
    // Creates the worker on the device of the cache's direct worker, then starts the thread.
    explicit StreamThread(TextureCache* cache);
    // Stops and joins the thread. The cache destroys its workers only once none is busy.
    ~StreamThread();

    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;

private:
    void loop();
    // Reads and decodes one file; the texture goes to the cache when it decoded.
    void load(const StreamRequest& request, std::vector<uint8_t>& fileBuffer);

    std::unique_ptr<RenderWorker> worker;
    TextureCache* cache; // the owner
    std::atomic<bool> running{true};
    std::unique_ptr<ferrin::RenderBuffer> uploadBuffer; // of the last decoded file
    // Last: started once everything it reads exists.
    std::thread thread;
};

} // namespace Lumara
