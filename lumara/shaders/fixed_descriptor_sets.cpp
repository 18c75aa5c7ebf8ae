/*
 * Declares the resource layout of each compute or draw pass whose bindings are fixed. A
 * constructor registers its ranges one by one, giving the type, a descriptor count of 1 and the
 * shader binding, and keeps the returned index in the member named after the shader variable. It
 * then hands the collected ranges to create, which therefore has to come last. Binding numbers and
 * resource types must agree with the shader programs, while the stored indices are what callers
 * use to fill the set. Constructors that take a ShaderLibrary read a sampler from it even when the
 * device is null, so the library's samplers must already exist.
 */
#include "lumara/shaders/fixed_descriptor_sets.h"

#include "lumara/shaders/shader_library.h"

namespace Lumara {

using Type = ferrin::RenderDescriptorRangeType;

BicubicDescriptorSet::BicubicDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    gOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    // addImmutableSampler takes the address of an array of sampler pointers, so this local
    // variable serves as an array of one. The nearest sampler with clamping on both axes is used
    // here, where the compose and post-processing sets use the linear one.
    const ferrin::RenderSampler* immutable = library.nearestSamplers.clampClamp.get();
    gSampler = addImmutableSampler(3, &immutable, 1);
    create(device);
}

// Keeps the bicubic set's image bindings, 1 for input and 2 for output, but has no sampler range.
// Nothing is needed from the shader library, which is why the device can be the only argument.
BoxFilterDescriptorSet::BoxFilterDescriptorSet(ferrin::RenderDevice* device) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    gOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    create(device);
}

ComposeDescriptorSet::ComposeDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library) {
    const ferrin::RenderSampler* immutable = library.linearSamplers.clampClamp.get();
    // The sampler sits at binding 0, ahead of the images, whereas the other sets in this file that
    // have a sampler put it after them.
    gSampler = addImmutableSampler(0, &immutable, 1);
    // Takes binding 1, so the images that are blended start at binding 2. The member holds an
    // ordinary index like its neighbours.
    unused = addRange(Type::TEXTURE, 1, 1);
    gDiffuse = addRange(Type::TEXTURE, 1, 2);
    gDirectLight = addRange(Type::TEXTURE, 1, 3);
    gIndirectLight = addRange(Type::TEXTURE, 1, 4);
    gReflection = addRange(Type::TEXTURE, 1, 5);
    gRefraction = addRange(Type::TEXTURE, 1, 6);
    gTransparent = addRange(Type::TEXTURE, 1, 7);
    create(device);
}

// The counter is at binding 0 here but at binding 3 in FbChangesInputDescriptorSet. The members
// share a name, yet an index taken from one class must not be used with the other.
FbChangesCountDescriptorSet::FbChangesCountDescriptorSet(ferrin::RenderDevice* device) {
    gOutputCount = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 0);
    create(device);
}

FbChangesInputDescriptorSet::FbChangesInputDescriptorSet(ferrin::RenderDevice* device) {
    // Both word arrays are formatted buffers, so they are bound through views that carry an
    // element format; the counter below is a structured buffer and is writable.
    gNewInput = addRange(Type::FORMATTED_BUFFER, 1, 1);
    gCurInput = addRange(Type::FORMATTED_BUFFER, 1, 2);
    gOutputCount = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 3);
    create(device);
}

// Declares the three change images as writable at bindings 0 to 2. FbChangesDrawDescriptorSet
// declares colour, depth and flag in the same order, but as read-only textures at bindings 1 to 3,
// so binding numbers cannot be carried over between the two.
FbChangesOutputDescriptorSet::FbChangesOutputDescriptorSet(ferrin::RenderDevice* device) {
    gOutputChangeColor = addRange(Type::READ_WRITE_TEXTURE, 1, 0);
    gOutputChangeDepth = addRange(Type::READ_WRITE_TEXTURE, 1, 1);
    gOutputChangeBoolean = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    create(device);
}

FbChangesDrawDescriptorSet::FbChangesDrawDescriptorSet(ferrin::RenderDevice* device) {
    gColor = addRange(Type::TEXTURE, 1, 1);
    gDepth = addRange(Type::TEXTURE, 1, 2);
    gBoolean = addRange(Type::TEXTURE, 1, 3);
    create(device);
}

FbReinterpretDescriptorSet::FbReinterpretDescriptorSet(ferrin::RenderDevice* device) {
    gInputColor = addRange(Type::TEXTURE, 1, 1);
    // The palette is bound as a texture, not as a buffer, and stays declared whatever formats a
    // particular conversion uses.
    gInputTLUT = addRange(Type::TEXTURE, 1, 2);
    gOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 3);
    create(device);
}

FbWriteBufferDescriptorSet::FbWriteBufferDescriptorSet(ferrin::RenderDevice* device) {
    // The output is a formatted buffer, so its view's format decides how the words are stored. The
    // matching source image lives in a separate set, FbWriteTextureDescriptorSet, at binding 0.
    gOutput = addRange(Type::READ_WRITE_FORMATTED_BUFFER, 1, 1);
    create(device);
}

FbWriteTextureDescriptorSet::FbWriteTextureDescriptorSet(ferrin::RenderDevice* device) {
    gInput = addRange(Type::TEXTURE, 1, 0);
    create(device);
}

// Has the same bindings, types and sampler as BicubicDescriptorSet; a change to one layout does
// not reach the other.
TextureFilterDescriptorSet::TextureFilterDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    gOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    const ferrin::RenderSampler* immutable = library.nearestSamplers.clampClamp.get();
    gSampler = addImmutableSampler(3, &immutable, 1);
    create(device);
}

HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(ferrin::RenderDevice* device) {
    // The histogram is read-only in this pass, at binding 1. The clearing set has it writable at
    // binding 0 and the counting set has it writable at binding 2, so the same buffer needs a
    // different kind of view here.
    LuminanceHistogram = addRange(Type::BYTE_ADDRESS_BUFFER, 1, 1);
    LuminanceOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    create(device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(ferrin::RenderDevice* device) {
    LuminanceHistogram = addRange(Type::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 0);
    create(device);
}

HistogramSetDescriptorSet::HistogramSetDescriptorSet(ferrin::RenderDevice* device) {
    // The luminance image is at binding 1 here, but at binding 2 in HistogramAverageDescriptorSet.
    LuminanceOutput = addRange(Type::READ_WRITE_TEXTURE, 1, 1);
    create(device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(ferrin::RenderDevice* device) {
    HDRTexture = addRange(Type::TEXTURE, 1, 1);
    LuminanceHistogram = addRange(Type::READ_WRITE_BYTE_ADDRESS_BUFFER, 1, 2);
    create(device);
}

PostProcessDescriptorSet::PostProcessDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library) {
    // The constant buffer takes binding 0, the three images take 1 to 3 and the linear clamping
    // sampler takes 4.
    RtParams = addRange(Type::CONSTANT_BUFFER, 1, 0);
    gInput = addRange(Type::TEXTURE, 1, 1);
    gFlow = addRange(Type::TEXTURE, 1, 2);
    gLumaAvg = addRange(Type::TEXTURE, 1, 3);
    const ferrin::RenderSampler* immutable = library.linearSamplers.clampClamp.get();
    gSampler = addImmutableSampler(4, &immutable, 1);
    create(device);
}

RSPModifyDescriptorSet::RSPModifyDescriptorSet(ferrin::RenderDevice* device) {
    srcModifyPos = addRange(Type::FORMATTED_BUFFER, 1, 1);
    // Screen positions are changed in place: the one writable buffer is both what the pass starts
    // from and what it leaves behind.
    screenPos = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 2);
    create(device);
}

// Bindings run in three blocks: 1 to 12 are formatted per-vertex inputs, 13 to 18 are structured
// records and transforms, and 19 to 21 are writable outputs. Adding an input in the middle means
// renumbering everything after it here and in the shader.
RSPProcessDescriptorSet::RSPProcessDescriptorSet(ferrin::RenderDevice* device) {
    srcPos = addRange(Type::FORMATTED_BUFFER, 1, 1);
    srcVel = addRange(Type::FORMATTED_BUFFER, 1, 2);
    srcTc = addRange(Type::FORMATTED_BUFFER, 1, 3);
    srcTcVel = addRange(Type::FORMATTED_BUFFER, 1, 4);
    srcCol = addRange(Type::FORMATTED_BUFFER, 1, 5);
    srcNorm = addRange(Type::FORMATTED_BUFFER, 1, 6);
    srcViewProjIndices = addRange(Type::FORMATTED_BUFFER, 1, 7);
    srcWorldIndices = addRange(Type::FORMATTED_BUFFER, 1, 8);
    srcFogIndices = addRange(Type::FORMATTED_BUFFER, 1, 9);
    srcLightIndices = addRange(Type::FORMATTED_BUFFER, 1, 10);
    srcLightCounts = addRange(Type::FORMATTED_BUFFER, 1, 11);
    srcLookAtIndices = addRange(Type::FORMATTED_BUFFER, 1, 12);
    rspViewportVector = addRange(Type::STRUCTURED_BUFFER, 1, 13);
    rspFogVector = addRange(Type::STRUCTURED_BUFFER, 1, 14);
    rspLightVector = addRange(Type::STRUCTURED_BUFFER, 1, 15);
    rspLookAtVector = addRange(Type::STRUCTURED_BUFFER, 1, 16);
    viewProjTransforms = addRange(Type::STRUCTURED_BUFFER, 1, 17);
    worldTransforms = addRange(Type::STRUCTURED_BUFFER, 1, 18);
    dstPos = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 19);
    dstTc = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 20);
    dstCol = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 21);
    create(device);
}

// Follows the same pattern as the vertex stage with its own numbers: formatted inputs at 1 to 4,
// matrices at 5 to 7 and outputs at 8 to 10. The inputs are ordered position, velocity, normal,
// but the outputs are ordered position, normal, velocity, so the two lists do not pair up by
// offset.
RSPWorldDescriptorSet::RSPWorldDescriptorSet(ferrin::RenderDevice* device) {
    srcPos = addRange(Type::FORMATTED_BUFFER, 1, 1);
    srcVel = addRange(Type::FORMATTED_BUFFER, 1, 2);
    srcNorm = addRange(Type::FORMATTED_BUFFER, 1, 3);
    srcIndices = addRange(Type::FORMATTED_BUFFER, 1, 4);
    worldMats = addRange(Type::STRUCTURED_BUFFER, 1, 5);
    invTWorldMats = addRange(Type::STRUCTURED_BUFFER, 1, 6);
    prevWorldMats = addRange(Type::STRUCTURED_BUFFER, 1, 7);
    dstPos = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 8);
    dstNorm = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 9);
    dstVel = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 10);
    create(device);
}

RenderTargetCopyDescriptorSet::RenderTargetCopyDescriptorSet(ferrin::RenderDevice* device) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    create(device);
}

// Declares the same single texture at binding 1 as RenderTargetCopyDescriptorSet, but as a type of
// its own.
TextureCopyDescriptorSet::TextureCopyDescriptorSet(ferrin::RenderDevice* device) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    create(device);
}

TextureDecodeDescriptorSet::TextureDecodeDescriptorSet(ferrin::RenderDevice* device) {
    // Texture memory is read as a texture rather than a byte buffer, so the caller has to bind a
    // texture view of it.
    TMEM = addRange(Type::TEXTURE, 1, 1);
    RGBA32 = addRange(Type::READ_WRITE_TEXTURE, 1, 2);
    create(device);
}

VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(ferrin::RenderDevice* device, const ferrin::RenderSampler* sampler) {
    gInput = addRange(Type::TEXTURE, 1, 1);
    // The caller picks the sampler instead of the library. It becomes part of the set at creation,
    // so showing the image with another sampler takes another set object.
    const ferrin::RenderSampler* immutable = sampler;
    gSampler = addImmutableSampler(2, &immutable, 1);
    create(device);
}

} // namespace Lumara
