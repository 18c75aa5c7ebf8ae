// The objects behind the menus' render interface: buffers, shaders, sets and pipelines, the
// multisampled target with its resolve image, the copy queue for texture uploads, the texture map and
// the images queued by name. Everything but queueImage runs on the present thread (construction and
// destruction on the thread that sets the renderer up and tears it down).
#pragma once

#include "ferrin/render_command_list.h"
#include "ferrin/render_command_queue.h"
#include "ferrin/render_device.h"
#include "ferrin/render_framebuffer.h"
#include "ferrin/render_interface.h"
#include "ferrin/render_pipeline.h"
#include "ferrin/render_sampler.h"
#include "ferrin/render_sync.h"
#include "ferrin/render_texture.h"
#include "ui/doc/render_interface.h"
#include "ui/menu_descriptor_sets.h"
#include "ui/upload_buffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zanthui {

// The format of the menu's render targets and of the pipelines drawing into them.
inline constexpr ferrin::RenderFormat menuTargetFormat = ferrin::RenderFormat::B8G8R8A8_UNORM;

struct TextureEntry {
    std::unique_ptr<ferrin::RenderTexture> texture;
    std::unique_ptr<MenuTextureSet> set;
    bool shaderReadOnList = false; // transitioned on a frame's list
};

struct ImageFromBytes {
    std::uint32_t kind = 0; // 0 an encoded image file, 1 raw RGBA pixels
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// 64 bytes of transform, then the translation.
struct MenuPushConstants {
    float transform[16];
    float translation[2];
};
static_assert(sizeof(MenuPushConstants) == 72, "the menu's push constants are 72 bytes");

class RmlRenderInterface_Lumara_impl : public zanth::doc::RenderInterfaceCompatibility {
public:
    static constexpr std::uint32_t vertexBufferStart = 10240;
    static constexpr std::uint32_t indexBufferStart = 4096;
    static constexpr std::uint32_t maxTextureSide = 16384;

    RmlRenderInterface_Lumara_impl(ferrin::RenderInterface* renderInterface, ferrin::RenderDevice* device);
    ~RmlRenderInterface_Lumara_impl() override;

    void beginFrame(ferrin::RenderCommandList* commandList, std::uint32_t width, std::uint32_t height);
    void endFrame(ferrin::RenderCommandList* commandList, ferrin::RenderFramebuffer* framebuffer);
    void queueImage(ImageFromBytes image);

    void RenderGeometry(const zanth::doc::Vertex* vertices, int vertexCount, const std::uint32_t* indices,
                        int indexCount, zanth::doc::TextureHandle texture,
                        zanth::doc::Vec2 translation) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(zanth::doc::TextureHandle& handle, zanth::doc::Size2i& dimensions,
                     const std::string& source) override;
    bool GenerateTexture(zanth::doc::TextureHandle& handle, const std::uint8_t* pixels,
                         zanth::doc::Size2i dimensions) override;
    void ReleaseTexture(zanth::doc::TextureHandle handle) override;
    void SetTransform(const zanth::doc::Matrix4f* transform) override;

    // What tests look at.
    std::uint32_t sampleCount() const { return sampleCount_; }
    const UploadBuffer& vertexBuffer() const { return vertexBuffer_; }
    const UploadBuffer& indexBuffer() const { return indexBuffer_; }
    std::size_t retiredBufferCount() const { return retired_.size(); }
    bool hasTexture(zanth::doc::TextureHandle handle) const { return textures_.count(handle) != 0; }
    zanth::doc::TextureHandle nextHandle() const { return nextHandle_; }

private:
    void createPipelines();
    void createMultisampleTargets(std::uint32_t width, std::uint32_t height);
    // A texture of RGBA pixels (rows back to back) uploaded on the copy queue; waits for it.
    bool uploadTexture(zanth::doc::TextureHandle handle, const std::uint8_t* pixels, std::uint32_t width,
                       std::uint32_t height);
    void addTexture(zanth::doc::TextureHandle handle, std::unique_ptr<ferrin::RenderTexture> texture);
    void drainImageQueue();
    void submitCopyAndWait();
    // The texture map's entry for a draw: handles 0 (white) and 1 (transparent) are made on first use;
    // an unknown handle draws as 1.
    TextureEntry* drawTexture(zanth::doc::TextureHandle handle);
    void pushConstants(const zanth::doc::Matrix4f& matrix, zanth::doc::Vec2 translation);

    ferrin::RenderInterface* renderInterface_;
    ferrin::RenderDevice* device_;
    // Members are destroyed bottom up: the image queue and map first, the textures last.
    std::unordered_map<zanth::doc::TextureHandle, TextureEntry> textures_;
    UploadBuffer vertexBuffer_;
    UploadBuffer indexBuffer_;
    std::unique_ptr<ferrin::RenderSampler> sampler_;
    std::unique_ptr<ferrin::RenderShader> vertexShader_;
    std::unique_ptr<ferrin::RenderShader> pixelShader_;
    std::unique_ptr<MenuSamplerSet> samplerSet_;
    std::unique_ptr<ferrin::RenderPipelineLayout> pipelineLayout_;
    std::unique_ptr<ferrin::RenderPipeline> pipeline_;
    std::unique_ptr<ferrin::RenderPipeline> multisamplePipeline_;
    std::unique_ptr<ferrin::RenderTexture> resolveTexture_;
    std::unique_ptr<ferrin::RenderTexture> multisampleTarget_;
    std::unique_ptr<ferrin::RenderFramebuffer> multisampleFramebuffer_;
    std::unique_ptr<MenuTextureSet> resolveSet_;
    UploadBuffer triangleBuffer_;
    std::unique_ptr<ferrin::RenderCommandQueue> copyQueue_;
    std::unique_ptr<ferrin::RenderCommandList> copyList_;
    std::unique_ptr<ferrin::RenderBuffer> staging_;
    std::uint64_t stagingCapacity_ = 0;
    std::unique_ptr<ferrin::RenderCommandFence> copyFence_;
    std::vector<UploadBuffer> retired_;
    std::unordered_map<std::string, ImageFromBytes> images_;
    std::mutex imageQueueMutex_;
    std::vector<ImageFromBytes> imageQueue_;

    std::uint32_t frameWidth_ = 0;
    std::uint32_t frameHeight_ = 0;
    std::uint32_t sampleCount_ = 1;
    int scissorX_ = 0;
    int scissorY_ = 0;
    int scissorWidth_ = 0;
    int scissorHeight_ = 0;
    bool scissorEnabled_ = false;
    zanth::doc::Matrix4f projection_ = zanth::doc::Matrix4f::identity();
    zanth::doc::Matrix4f transform_ = zanth::doc::Matrix4f::identity();
    zanth::doc::Matrix4f combined_ = zanth::doc::Matrix4f::identity();
    zanth::doc::TextureHandle nextHandle_ = 2;
    ferrin::RenderCommandList* commandList_ = nullptr;
    bool unknownHandleReported_ = false;
};

} // namespace zanthui
