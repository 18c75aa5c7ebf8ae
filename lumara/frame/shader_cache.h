// Turns shader descriptions into specialised raster pipelines in the background: the display-list
// side submits the description of every draw it closes, "Lumara Shader" threads build them at idle
// priority, and the framebuffer renderer draws with a finished one or, until then, with the
// ubershader, which the cache owns. Nothing compiles on the rendering path and no draw waits.
#pragma once

#include "ferrin/render_device.h"
#include "ferrin/render_enums.h"
#include "lumara/shaders/multisampling.h"
#include "lumara/shaders/raster_shader.h"
#include "lumara/shaders/raster_shader_uber.h"
#include "lumara/shaders/shader_compiler.h"
#include "lumara/shaders/shader_description.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Lumara {

class ShaderLibrary;

class ShaderCache {
public:
    // Builds the specialised shader of a description; throws when it cannot.
    using Builder = std::function<std::unique_ptr<RasterShader>(const ShaderDescription&)>;

    // The thread counts the application passes for a machine of `hardwareThreads` (0 counts as 1):
    // n / 2 compile threads (at least 1), and min(8, n - 2) ubershader workers (1 below 4 threads).
    static std::uint32_t compileThreadCount(std::uint32_t hardwareThreads);
    static std::uint32_t uberWorkerCount(std::uint32_t hardwareThreads);

    // Starts the compile threads. They build with `builder` when one is given, else as setup made
    // them ready to (a RasterShader from the carried modules).
    ShaderCache(std::uint32_t threadCount, std::uint32_t uberThreadCount, Builder builder = {});
    ~ShaderCache();
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;

    // Stores the device, format and multisampling, replaces the ubershader and, on SPIR-V, parses the
    // specialisable modules. Call with no build running: first after construction, and after a
    // multisampling change once discardPendingAndWait and clearCompiled have run.
    void setup(ferrin::RenderDevice* device, ferrin::RenderShaderFormat shaderFormat,
               const ShaderLibrary& shaderLibrary, const Multisampling& multisampling);

    // Requests the description's shader once per hash; a hash whose build failed is never requested
    // again.
    void submit(const ShaderDescription& description);
    // The finished shader of the description, or null; valid until clearCompiled or destruction.
    RasterShader* getRasterShader(const ShaderDescription& description) const;
    RasterShaderUber* getUberShader() const { return uberShader_.get(); }
    // Waits for the ubershader's pipelines (the end of every frame does, so the first frame waits).
    void waitForUberPipelines();

    // The pipeline a draw of the description uses: its specialised one when it exists and the
    // ubershader is not forced, else the ubershader's for its depth and coverage bits.
    ferrin::RenderPipeline* pipelineFor(const ShaderDescription& description, bool forceUbershader) const;

    // Distinct descriptions requested so far.
    std::size_t submittedCount() const;
    std::size_t compiledCount() const;
    std::size_t failedCount() const;
    // Descriptions waiting for a compile thread.
    std::size_t pendingCount() const;
    std::uint32_t threadCount() const { return threadCount_; }
    std::uint32_t uberThreadCount() const { return uberThreadCount_; }

    // Drops every pending description and returns once every compile thread is idle; a build that
    // was running finishes and is stored first.
    void discardPendingAndWait();
    // Destroys every finished shader and forgets every request, so later submissions build again.
    void clearCompiled();

private:
    struct CompileThread {
        std::thread thread;
        std::atomic<bool> threadRunning{true};
    };

    void threadLoop(CompileThread* record);
    std::unique_ptr<RasterShader> build(const ShaderDescription& description) const;
    void stopThread(CompileThread& record);

    ferrin::RenderDevice* device_ = nullptr;
    std::unique_ptr<RasterShaderUber> uberShader_;
    RasterShader::SpecializationModules specializationModules_;

    mutable std::mutex submissionMutex_; // guards requestedHashes_ and failedHashes_
    std::unordered_map<std::uint64_t, bool> requestedHashes_;
    std::unordered_set<std::uint64_t> failedHashes_;

    mutable std::mutex pendingMutex_; // guards pendingDescriptions_ and busyThreadCount_
    std::deque<ShaderDescription> pendingDescriptions_;
    std::int32_t busyThreadCount_;
    std::condition_variable pendingCondition_;
    std::condition_variable idleCondition_;

    mutable std::mutex compiledMutex_;
    std::unordered_map<std::uint64_t, std::unique_ptr<RasterShader>> compiledShaders_;

    std::vector<std::unique_ptr<CompileThread>> compileThreads_;
    std::uint32_t threadCount_;
    std::uint32_t uberThreadCount_;
    ferrin::RenderShaderFormat shaderFormat_ = ferrin::RenderShaderFormat::UNKNOWN;
    ShaderCompiler shaderCompiler_;
    Multisampling multisampling_;
    Builder builder_;
};

} // namespace Lumara
