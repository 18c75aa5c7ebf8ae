/*
 * Declares the descriptor sets used around rasterisation: small per-framebuffer-pair and per-draw
 * sets, the large texture array, and the common set shared by raster shaders. As in the fixed
 * sets, each constructor registers ranges under shader bindings, stores the returned indices and
 * finishes with create. The texture array also adapts its size to the device, and the common set
 * leaves out one binding when ray tracing is off.
 */
#include "lumara/shaders/raster_descriptor_sets.h"

#include "lumara/shaders/shader_library.h"

#include <algorithm>

namespace Lumara {

using Type = ferrin::RenderDescriptorRangeType;

FramebufferPairDescriptorSet::FramebufferPairDescriptorSet(ferrin::RenderDevice* device) {
    FbParams = addRange(Type::CONSTANT_BUFFER, 1, 0);
    colorInput = addRange(Type::TEXTURE, 1, 1);
    gBackgroundDepth = addRange(Type::TEXTURE, 1, 2);
    create(device);
}

PairBufferDescriptorSet::PairBufferDescriptorSet(ferrin::RenderDevice* device) {
    screenPos = addRange(Type::STRUCTURED_BUFFER, 1, 1);
    // Face indices are read from one buffer and written to another, so the source stays unchanged.
    srcFaceIndices = addRange(Type::STRUCTURED_BUFFER, 1, 2);
    dstFaceIndices = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 3);
    create(device);
}

DrawBufferDescriptorSet::DrawBufferDescriptorSet(ferrin::RenderDevice* device) {
    srcWorldPos = addRange(Type::STRUCTURED_BUFFER, 1, 1);
    srcCol = addRange(Type::STRUCTURED_BUFFER, 1, 2);
    srcFaceIndices = addRange(Type::STRUCTURED_BUFFER, 1, 3);
    dstWorldNorm = addRange(Type::READ_WRITE_STRUCTURED_BUFFER, 1, 4);
    create(device);
}

TextureArrayDescriptorSet::TextureArrayDescriptorSet(ferrin::RenderDevice* device, std::uint32_t arrayCapacity)
    : capacity(arrayCapacity) {
    // Caps the requested size at the device's limit: 8192 requested with a limit of 4096 gives
    // 4096. Without a device, or with a limit reported as 0, the request is kept.
    if (device != nullptr && device->getCapabilities().maxBoundlessTextures > 0) {
        capacity = std::min(capacity, device->getCapabilities().maxBoundlessTextures);
    }
    gTextures = addRange(Type::TEXTURE, declaredCount, 0);
    // Both shader names refer to the same range, so they share one index.
    gTMEM = gTextures;
    create(device, true, capacity);
}

// Answers null when the device can support the texture array, otherwise a string literal that the
// caller must not free. A limit of 0 counts as unsupported, which is the case the constructor does
// not cap.
const char* TextureArrayDescriptorSet::unsupportedReason(const ferrin::RenderDeviceCapabilities& capabilities) {
    if (!capabilities.descriptorIndexing || capabilities.maxBoundlessTextures == 0) {
        return "the device lacks descriptor indexing";
    }
    return nullptr;
}

RasterCommonDescriptorSet::RasterCommonDescriptorSet(ferrin::RenderDevice* device, const ShaderLibrary& library,
                                                     bool raytracing) {
    FrParams = addRange(Type::CONSTANT_BUFFER, 1, 1);
    instanceRDPParams = addRange(Type::STRUCTURED_BUFFER, 1, 2);
    RDPTiles = addRange(Type::STRUCTURED_BUFFER, 1, 3);
    GPUTiles = addRange(Type::STRUCTURED_BUFFER, 1, 4);
    instanceRenderIndices = addRange(Type::STRUCTURED_BUFFER, 1, 5);
    DynamicRenderParams = addRange(Type::STRUCTURED_BUFFER, 1, 6);

    const SamplerSet* sets[2] = {&library.linearSamplers, &library.nearestSamplers};
    // Row and column order here must match sets and the samplers array below, since the loops pair
    // them purely by position. A swapped entry would still compile but give a shader the wrong
    // addressing mode.
    std::uint32_t* members[2][9] = {
        {&gLinearWrapWrapSampler, &gLinearWrapMirrorSampler, &gLinearWrapClampSampler, &gLinearMirrorWrapSampler,
         &gLinearMirrorMirrorSampler, &gLinearMirrorClampSampler, &gLinearClampWrapSampler,
         &gLinearClampMirrorSampler, &gLinearClampClampSampler},
        {&gNearestWrapWrapSampler, &gNearestWrapMirrorSampler, &gNearestWrapClampSampler,
         &gNearestMirrorWrapSampler, &gNearestMirrorMirrorSampler, &gNearestMirrorClampSampler,
         &gNearestClampWrapSampler, &gNearestClampMirrorSampler, &gNearestClampClampSampler}};
    std::uint32_t binding = 7;
    for (int s = 0; s < 2; ++s) {
        const SamplerSet& set = *sets[s];
        const ferrin::RenderSampler* samplers[9] = {
            set.wrapWrap.get(),   set.wrapMirror.get(),   set.wrapClamp.get(),
            set.mirrorWrap.get(), set.mirrorMirror.get(), set.mirrorClamp.get(),
            set.clampWrap.get(),  set.clampMirror.get(),  set.clampClamp.get()};
        // Bindings 7 to 15 are linear and 16 to 24 nearest. For example, s = 1 and i = 8 gives 7 +
        // 9 + 8 = 24, the nearest sampler that clamps on both axes.
        for (int i = 0; i < 9; ++i) {
            *members[s][i] = addImmutableSampler(binding++, &samplers[i], 1);
        }
    }

    RtParams = addRange(Type::CONSTANT_BUFFER, 1, 25);
    // Without ray tracing binding 26 is left out, but later bindings keep their numbers.
    // Descriptor indices past this point should therefore come from the members and not be worked
    // out from binding numbers.
    if (raytracing) {
        addRange(Type::ACCELERATION_STRUCTURE, 1, 26);
    }
    // The binding counter runs on through the following loops, so their order and upper limits
    // decide each type: 27 to 35 are byte-address buffers, 36 to 40 structured and 41 to 44
    // writable formatted buffers. Their indices are not kept.
    for (binding = 27; binding <= 35; ++binding) {
        addRange(Type::BYTE_ADDRESS_BUFFER, 1, binding);
    }
    for (; binding <= 40; ++binding) {
        addRange(Type::STRUCTURED_BUFFER, 1, binding);
    }
    for (; binding <= 44; ++binding) {
        addRange(Type::READ_WRITE_FORMATTED_BUFFER, 1, binding);
    }
    // Maps a binding to the member that receives its index; 67 entries make 66 the last valid one.
    // Bindings 45, 59 and 61 to 64 stay null: they are still declared below, but no member records
    // them.
    std::uint32_t* named[67] = {};
    named[46] = &gShadingPosition;
    named[47] = &gShadingNormal;
    named[48] = &gShadingSpecular;
    named[49] = &gDiffuse;
    named[50] = &gInstanceId;
    named[51] = &gDirectLightAccum;
    named[52] = &gIndirectLightAccum;
    named[53] = &gReflection;
    named[54] = &gRefraction;
    named[55] = &gTransparent;
    named[56] = &gFlow;
    named[57] = &gReactiveMask;
    named[58] = &gLockMask;
    named[60] = &gDepth;
    named[65] = &gFilteredDirectLight;
    named[66] = &gFilteredIndirectLight;
    for (; binding <= 66; ++binding) {
        const std::uint32_t index = addRange(Type::READ_WRITE_TEXTURE, 1, binding);
        if (named[binding] != nullptr) {
            *named[binding] = index;
        }
    }
    // The last range is a read-only texture, unlike the writable images before it, and its index
    // is not kept.
    addRange(Type::TEXTURE, 1, 67);
    create(device);
}

} // namespace Lumara
