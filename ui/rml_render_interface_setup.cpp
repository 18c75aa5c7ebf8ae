// Construction of the menus' render interface: buffers, sampler, shaders, sets, layout, pipelines and
// the copy queue.
#include "ui/rml_render_interface_impl.h"

#include "lumara/shaders/pipeline_layout_builder.h"
#include "ui/shaders/menu.frag.h"
#include "ui/shaders/menu.vert.h"

#include <cfloat>
#include <cstring>

namespace zanthui {

namespace {

// Three vertices whose triangle covers the target, with coordinates 0 to 1 across it.
constexpr zanth::doc::Vertex fullScreenTriangle[3] = {
    {{-1.0f, 1.0f}, {255, 255, 255, 255}, {0.0f, 0.0f}},
    {{-1.0f, -3.0f}, {255, 255, 255, 255}, {0.0f, 2.0f}},
    {{3.0f, 1.0f}, {255, 255, 255, 255}, {2.0f, 0.0f}},
};

std::unique_ptr<ferrin::RenderShader> createShader(ferrin::RenderDevice& device,
                                                   ferrin::RenderShaderFormat format,
                                                   const std::uint8_t* spirv, std::size_t size,
                                                   const char* entry) {
    // Only SPIR-V is built here; another format gets no bytecode.
    if (format != ferrin::RenderShaderFormat::SPIRV) return device.createShader(nullptr, 0, entry, format);
    return device.createShader(spirv, size, entry, format);
}

} // namespace

// The order matters: the sample count decides what is built later, and the pipelines need the
// shaders and the layout. The multisampled target is left to beginFrame, because the frame size is
// not known yet.
RmlRenderInterface_Lumara_impl::RmlRenderInterface_Lumara_impl(ferrin::RenderInterface* renderInterface,
                                                               ferrin::RenderDevice* device)
    : renderInterface_(renderInterface), device_(device) {
    // The device answers with a bit mask of sample counts. Without the bit for eight, sampleCount_
    // stays 1 and the menu draws straight into the bound framebuffer.
    if ((device_->getSampleCountsSupported(menuTargetFormat) & ferrin::RenderSampleCount::COUNT_8) != 0)
        sampleCount_ = 8;
    vertexBuffer_ = UploadBuffer::create(*device_, vertexBufferStart);
    indexBuffer_ = UploadBuffer::create(*device_, indexBufferStart);

    ferrin::RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = ferrin::RenderFilter::LINEAR;
    samplerDesc.magFilter = ferrin::RenderFilter::LINEAR;
    samplerDesc.mipmapMode = ferrin::RenderMipmapMode::LINEAR;
    samplerDesc.addressU = ferrin::RenderTextureAddressMode::CLAMP;
    samplerDesc.addressV = ferrin::RenderTextureAddressMode::CLAMP;
    samplerDesc.addressW = ferrin::RenderTextureAddressMode::CLAMP;
    samplerDesc.mipLODBias = 0.0f;
    samplerDesc.anisotropyEnabled = false;
    samplerDesc.comparisonEnabled = false;
    samplerDesc.minLOD = 0.0f;
    // Sets no upper limit on the mip level, so a texture's own mip count is what bounds it.
    samplerDesc.maxLOD = FLT_MAX;
    samplerDesc.shaderVisibility = ferrin::RenderShaderStageFlag::PIXEL;
    sampler_ = device_->createSampler(samplerDesc);

    const ferrin::RenderShaderFormat format = renderInterface_->getCapabilities().shaderFormat;
    vertexShader_ = createShader(*device_, format, spirv::menuVert, sizeof(spirv::menuVert), "VSMain");
    pixelShader_ = createShader(*device_, format, spirv::menuFrag, sizeof(spirv::menuFrag), "PSMain");

    samplerSet_ = std::make_unique<MenuSamplerSet>(device_, sampler_.get());
    // Built without a device because only its description is wanted: the layout must know the
    // shape of a texture set before any texture exists.
    const MenuTextureSet textureLayout(nullptr);
    Lumara::PipelineLayoutBuilder builder;
    builder.begin(false, true);
    ferrin::RenderPushConstantRange range;
    range.size = sizeof(MenuPushConstants);
    // Only the vertex stage sees the 72 bytes of matrix and translation; a pixel shader that wants
    // them needs this flag widened.
    range.stageFlags = ferrin::RenderShaderStageFlag::VERTEX;
    builder.addPushConstant(range);
    // The order of the two calls fixes the set numbers: the sampler becomes set 0, bound once in
    // beginFrame, and the texture set 1, bound for each draw. Swapping them would break those
    // bindings.
    builder.addDescriptorSet(samplerSet_->description());
    builder.addDescriptorSet(textureLayout.description());
    builder.end();
    pipelineLayout_ = device_->createPipelineLayout(builder.getPipelineLayoutDesc());
    createPipelines();

    // Needed only for the composite in endFrame. The triangle never changes, so it is written once
    // here and not through the per-frame vertex buffer.
    if (sampleCount_ == 8) {
        resolveSet_ = std::make_unique<MenuTextureSet>(device_);
        triangleBuffer_ = UploadBuffer::create(*device_, sizeof(fullScreenTriangle));
        triangleBuffer_.map();
        if (triangleBuffer_.mapped != nullptr) {
            std::memcpy(triangleBuffer_.mapped, fullScreenTriangle, sizeof(fullScreenTriangle));
        }
        triangleBuffer_.unmap();
    }

    // Uploads have a queue, list and fence of their own because drawTexture can need one in the
    // middle of a frame, while the present's command list is still being recorded.
    copyQueue_ = device_->createCommandQueue(ferrin::RenderCommandListType::COPY);
    copyList_ = copyQueue_->createCommandList();
    copyFence_ = device_->createCommandFence();
}

RmlRenderInterface_Lumara_impl::~RmlRenderInterface_Lumara_impl() = default;

// Builds one pipeline, or two that differ only in their sample count, from a single description,
// so blending and vertex layout cannot drift apart between them.
void RmlRenderInterface_Lumara_impl::createPipelines() {
    const ferrin::RenderInputSlot slot{0, sizeof(zanth::doc::Vertex),
                                       ferrin::RenderInputSlotClassification::PER_VERTEX_DATA};
    // The last number of each element is its byte offset in a vertex: the position's two floats
    // fill 0 to 7, the four colour bytes 8 to 11, and the texture coordinates start at 12. A
    // change to the vertex type has to be repeated here.
    const ferrin::RenderInputElement elements[3] = {
        {"POSITION", 0, 0, ferrin::RenderFormat::R32G32_FLOAT, 0, 0},
        {"COLOR", 0, 1, ferrin::RenderFormat::R8G8B8A8_UNORM, 0, 8},
        {"TEXCOORD", 0, 2, ferrin::RenderFormat::R32G32_FLOAT, 0, 12},
    };
    ferrin::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = pipelineLayout_.get();
    desc.vertexShader = vertexShader_.get();
    desc.pixelShader = pixelShader_.get();
    desc.inputSlots = &slot;
    desc.inputSlotsCount = 1;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    desc.primitiveTopology = ferrin::RenderPrimitiveTopology::TRIANGLE_LIST;
    // Triangles are drawn whichever way they wind, so a transform that mirrors an element does not
    // make it vanish.
    desc.cullMode = ferrin::RenderCullMode::NONE;
    desc.depthClipEnabled = false;
    desc.depthEnabled = false;
    // With no depth test or writes, later draws cover earlier ones, so the order of the
    // RenderGeometry calls decides what is on top.
    desc.depthWriteEnabled = false;
    desc.stencilEnabled = false;
    desc.alphaToCoverageEnabled = false;
    desc.logicOpEnabled = false;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = menuTargetFormat;
    desc.renderTargetBlend[0] = ferrin::RenderBlendDesc::AlphaBlend();
    pipeline_ = device_->createGraphicsPipeline(desc);
    if (sampleCount_ == 8) {
        // Changed only after pipeline_ is made: the one-sample pipeline is still needed when
        // multisampling is on, to draw the resolved image at the end of the frame.
        desc.multisampling.sampleCount = ferrin::RenderSampleCount::COUNT_8;
        multisamplePipeline_ = device_->createGraphicsPipeline(desc);
    }
}

} // namespace zanthui
