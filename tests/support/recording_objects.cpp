/*
 * Copies what each object was created from into its own members, so a test can still read it after
 * the caller's arrays are gone. The descriptor-set setters write into a map entry created on first
 * use, and each changes just the fields for its own kind of resource. Pointers to buffers,
 * textures, layouts and the like are stored as given and not owned, so those objects must live as
 * long as a test looks through them.
 */
#include "tests/support/recording_objects.h"

namespace ferrin_recording {

// Null data gives an empty byte array whatever size says, because the end pointer is then data
// plus 0. A null entry point becomes an empty string, since std::string cannot be built from a
// null pointer.
RecordingShader::RecordingShader(const void* data, std::uint64_t size, const char* entryPointName,
                                 ferrin::RenderShaderFormat shaderFormat)
    : bytes(static_cast<const std::uint8_t*>(data),
            static_cast<const std::uint8_t*>(data) + (data ? size : 0)),
      entryPoint(entryPointName ? entryPointName : ""), format(shaderFormat) {}

// The ranges are copied, but of the descriptor sets only the number is kept.
RecordingPipelineLayout::RecordingPipelineLayout(const ferrin::RenderPipelineLayoutDesc& desc)
    : pushConstantRanges(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount),
      descriptorSetCount(desc.descriptorSetDescsCount) {}

RecordingPipeline::RecordingPipeline(ferrin::RenderPipelineType pipelineType,
                                     const ferrin::RenderPipelineLayout* pipelineLayout,
                                     const ferrin::RenderSpecConstant* constants, std::uint32_t constantCount)
    : type(pipelineType), layout(pipelineLayout), specConstants(constants, constants + constantCount) {}

RecordingDescriptorSet::RecordingDescriptorSet(const ferrin::RenderDescriptorSetDesc& desc)
    : ranges(desc.descriptorRanges, desc.descriptorRanges + desc.descriptorRangesCount),
      lastRangeIsBoundless(desc.lastRangeIsBoundless), boundlessRangeSize(desc.boundlessRangeSize) {}

void RecordingDescriptorSet::setBuffer(std::uint32_t descriptorIndex, const ferrin::RenderBuffer* buffer,
                                       std::uint64_t bufferSize,
                                       const ferrin::RenderBufferStructuredView* bufferStructuredView,
                                       const ferrin::RenderBufferFormattedView* bufferFormattedView) {
    // Returning before the map is touched means a null buffer creates no entry and leaves an
    // earlier binding at this index in place.
    if (buffer == nullptr) return;
    RecordedDescriptor& descriptor = descriptors[descriptorIndex];
    descriptor.buffer = buffer;
    descriptor.bufferSize = bufferSize;
    descriptor.structured = bufferStructuredView != nullptr;
    // Without a structured view the old structuredView stays in the entry, so it has meaning only
    // while structured is true.
    if (bufferStructuredView) descriptor.structuredView = *bufferStructuredView;
    descriptor.formattedView = bufferFormattedView;
}

void RecordingDescriptorSet::setTexture(std::uint32_t descriptorIndex, const ferrin::RenderTexture* texture,
                                        ferrin::RenderTextureLayout textureLayout,
                                        const ferrin::RenderTextureView* textureView) {
    // Buffer and sampler fields already in this entry are kept. A null texture is stored too,
    // unlike a null buffer in setBuffer.
    RecordedDescriptor& descriptor = descriptors[descriptorIndex];
    descriptor.texture = texture;
    descriptor.textureLayout = textureLayout;
    descriptor.textureView = textureView;
}

void RecordingDescriptorSet::setSampler(std::uint32_t descriptorIndex, const ferrin::RenderSampler* sampler) {
    descriptors[descriptorIndex].sampler = sampler;
}

void RecordingDescriptorSet::setAccelerationStructure(
    std::uint32_t descriptorIndex, const ferrin::RenderAccelerationStructure* accelerationStructure) {
    descriptors[descriptorIndex].accelerationStructure = accelerationStructure;
}

RecordingFramebuffer::RecordingFramebuffer(const ferrin::RenderFramebufferDesc& desc,
                                           std::uint32_t framebufferWidth, std::uint32_t framebufferHeight)
    : colorAttachments(desc.colorAttachments, desc.colorAttachments + desc.colorAttachmentsCount),
      depthAttachment(desc.depthAttachment), depthReadOnly(desc.depthAttachmentReadOnly), width(framebufferWidth),
      height(framebufferHeight) {}

} // namespace ferrin_recording
