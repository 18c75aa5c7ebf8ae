/*
 * Turns one shader description into a graphics pipeline. The constructor picks a vertex and a
 * pixel module, writes the description's five words into them as specialisation constants, derives
 * the blend, cull and depth state, and hands everything to createPipeline. The slot choice and the
 * state rules are static functions, so they can be used without building an instance. The
 * constants and output buffers sit in per-thread scratch storage, so builds on different threads
 * do not disturb each other. generateShaderText stands apart from this path: it only returns
 * shader source and creates nothing on the device.
 */
#include "lumara/shaders/raster_shader.h"

#include "lumara/shaders/spirv_optimizer.h"

#include <stdexcept>

namespace Lumara {

using ferrin::RenderFormat;

// The strides follow the element formats below: four 32-bit floats take 16 bytes and two take 8. A
// changed format needs its stride changed with it, and the count of 3 is written out again where
// the pipelines are described.
const ferrin::RenderInputSlot RasterShader::inputSlots[3] = {
    {0, 16, ferrin::RenderInputSlotClassification::PER_VERTEX_DATA},
    {1, 8, ferrin::RenderInputSlotClassification::PER_VERTEX_DATA},
    {2, 16, ferrin::RenderInputSlotClassification::PER_VERTEX_DATA}};

const ferrin::RenderInputElement RasterShader::inputElements[3] = {
    {"POSITION", 0, 0, RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, RenderFormat::R32G32B32A32_FLOAT, 2, 0}};

namespace {

// Values of the two-bit cycle field that cycleType extracts; blenderReadsMemory compares the other
// two, 0 for one cycle and 1 for two, as plain numbers.
constexpr std::uint32_t cycleCopy = 2;
constexpr std::uint32_t cycleFill = 3;
// Selector values in a blender cycle: 1 in p or m picks the memory colour, while 3 in a or b makes
// the weight beside it zero.
constexpr std::uint32_t blenderMemory = 1;
constexpr std::uint32_t blenderZero = 3;

// The field is bits 20 and 21 of the high word, so 0x00200000 yields 2, the copy cycle.
std::uint32_t cycleType(std::uint32_t otherModeH) {
    return (otherModeH >> 20) & 3u;
}

// One blender cycle's inputs; shift 16 for the second cycle, 18 for the first.
struct BlenderCycle {
    std::uint32_t p, a, m, b;

    // Each selector is two bits wide and they lie four bits apart, which leaves room for the other
    // cycle's bits in between. With shift 16, p is bits 28-29, a 24-25, m 20-21 and b 16-17; with
    // shift 18 each sits two bits higher.
    BlenderCycle(std::uint32_t otherModeL, std::uint32_t shift)
        : p((otherModeL >> (shift + 12)) & 3u), a((otherModeL >> (shift + 8)) & 3u),
          m((otherModeL >> (shift + 4)) & 3u), b((otherModeL >> shift) & 3u) {}

    // p is weighted by a, and m by b. Memory that is selected but has a zero weight adds nothing
    // to the result, so it does not count as a read.
    bool weightedMemory() const {
        return (p == blenderMemory && a != blenderZero) || (m == blenderMemory && b != blenderZero);
    }
};

// The build's per-thread state: the specialisation list and the two output buffers keep their
// storage from one build to the next.
struct SpecializationScratch {
    std::vector<SpirvSpecConstant> constants;
    std::vector<std::uint8_t> vertexBytes;
    std::vector<std::uint8_t> pixelBytes;
};

SpecializationScratch& threadScratch() {
    thread_local SpecializationScratch scratch;
    // Runs once per thread. Entry i carries constant id i, which lets the constructor address
    // entries by id and replace only their values. The returned reference is to the thread's one
    // scratch object, so the next build on the same thread overwrites what this one left.
    if (scratch.constants.empty()) {
        for (std::uint32_t id = 0; id < 5; ++id) {
            scratch.constants.push_back({id, {0}});
        }
    }
    return scratch;
}

// The slot number serves only the error messages. An empty module is reported separately, so that
// a module that was never loaded can be told from one the optimiser rejected.
void specialise(const SpirvShader& module, const SpecializationScratch& scratch, std::uint32_t slot,
                std::vector<std::uint8_t>& output) {
    if (module.empty()) {
        throw std::runtime_error("Raster shader module " + std::to_string(slot) + " is not loaded.");
    }
    if (!SpirvOptimizer::run(module, scratch.constants.data(), std::uint32_t(scratch.constants.size()), output,
                             true)) {
        throw std::runtime_error("Raster shader module " + std::to_string(slot) + " could not be specialised.");
    }
}

} // namespace

RasterShader::RasterShader(ferrin::RenderDevice* device, const ShaderDescription& description,
                           const ferrin::RenderPipelineLayout* pipelineLayout,
                           ferrin::RenderShaderFormat shaderFormat, const Multisampling& multisampling,
                           const ShaderCompiler* /*shaderCompiler*/,
                           const SpecializationModules& specializationModules)
    : description_(description), device_(device) {
    if (shaderFormat != ferrin::RenderShaderFormat::SPIRV) {
        throw std::runtime_error("Specialised raster shaders are only built from SPIR-V on this platform.");
    }
    SpecializationScratch& scratch = threadScratch();
    // The position in this array is the specialisation constant id: 0 is omL, 1 omH, 2 ccL, 3 ccH
    // and 4 flags. This differs from the field order in generateShaderText, where ccL and ccH come
    // first, so the two lists cannot be swapped for each other.
    const std::uint32_t words[5] = {description.omL, description.omH, description.ccL, description.ccH,
                                    description.flags};
    for (std::uint32_t id = 0; id < 5; ++id) {
        scratch.constants[id].values[0] = words[id];
    }
    const std::uint32_t vertex = vertexSlot(description);
    const std::uint32_t pixel = pixelSlot(description, multisampling.sampleCount);
    specialise(specializationModules[vertex], scratch, vertex, scratch.vertexBytes);
    specialise(specializationModules[pixel], scratch, pixel, scratch.pixelBytes);
    // The bytes passed here belong to the thread's scratch and last only until its next build.
    auto vertexShader = device_->createShader(scratch.vertexBytes.data(), scratch.vertexBytes.size(), "VSMain",
                                              shaderFormat);
    auto pixelShader =
        device_->createShader(scratch.pixelBytes.data(), scratch.pixelBytes.size(), "PSMain", shaderFormat);

    // The record borrows raw pointers to the two local shaders, which are released when the
    // constructor ends, so the pipeline has to be created before then. Its specConstants stay
    // empty because the words are already built into the modules.
    PipelineCreation creation;
    creation.device = device_;
    creation.pipelineLayout = pipelineLayout;
    creation.vertexShader = vertexShader.get();
    creation.pixelShader = pixelShader.get();
    creation.multisampling = multisampling;
    applyPipelineState(description, creation);
    pipeline_ = createPipeline(creation);
}

std::uint32_t RasterShader::vertexSlot(const ShaderDescription& description) {
    return (description.flags & RenderFlag::SmoothShade) != 0 ? 0 : 1;
}

// For example, flat shading with 4 samples gives slot 9, and smooth shading with 1 sample gives
// slot 2.
std::uint32_t RasterShader::pixelSlot(const ShaderDescription& description, std::uint32_t sampleCount) {
    const bool multisampled = sampleCount >= 2;
    if ((description.flags & RenderFlag::SmoothShade) != 0) {
        return multisampled ? 3 : 2;
    }
    return multisampled ? 9 : 8;
}

// Copy and fill cycles never count as reading memory. In one-cycle mode only the selectors at
// shift 18 matter; in two-cycle mode a read in either cycle is enough. Example in one-cycle mode:
// 0x00404000 has force blend set, m = 1 and b = 0, so the answer is true; 0x004C4000 makes b = 3,
// a zero weight, and the answer is false.
bool RasterShader::blenderReadsMemory(std::uint32_t otherModeL, std::uint32_t otherModeH) {
    const std::uint32_t cycles = cycleType(otherModeH);
    if (cycles == cycleFill || cycles == cycleCopy) {
        return false;
    }
    const bool forceBlend = (otherModeL & (1u << 14)) != 0;
    if (cycles == 1) {
        const BlenderCycle second(otherModeL, 16);
        // Without force blend the last cycle is judged by p alone, whatever its weights are. The
        // same rule applies below to the only cycle of one-cycle mode, whereas the first of two
        // cycles always gets the weighted test.
        if (forceBlend ? second.weightedMemory() : second.p == blenderMemory) {
            return true;
        }
    }
    const BlenderCycle first(otherModeL, 18);
    if (cycles == 0 && !forceBlend) {
        return first.p == blenderMemory;
    }
    return first.weightedMemory();
}

void RasterShader::applyPipelineState(const ShaderDescription& description, PipelineCreation& creation) {
    if (cycleType(description.omH) == cycleCopy) {
        creation.alphaBlend = false;
        creation.culling = false;
        creation.depthTest = false;
        creation.depthWrite = false;
    } else {
        creation.culling = (description.flags & RenderFlag::Culling) != 0;
        // Bit 4 asks for the depth comparison, but the value 3 in bits 10-11 cancels it: 0x010
        // tests depth and 0xC10 does not. The write bit below is independent of both.
        creation.depthTest = (description.omL & 0x10u) != 0 && ((description.omL >> 10) & 3u) != 3u;
        creation.depthWrite = (description.omL & 0x20u) != 0;
        creation.alphaBlend = blenderReadsMemory(description.omL, description.omH);
    }
    // These three are set for every cycle type, including copy.
    creation.coverageAdd = (description.omL & 0x100u) != 0;
    creation.disableDepthClip = (description.flags & RenderFlag::NoDepthClip) != 0;
    creation.usesHDR = (description.flags & RenderFlag::HighColorTargets) != 0;
}

std::unique_ptr<ferrin::RenderPipeline> RasterShader::createPipeline(const PipelineCreation& creation) {
    ferrin::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = creation.pipelineLayout;
    desc.vertexShader = creation.vertexShader;
    desc.pixelShader = creation.pixelShader;
    // Writing depth without testing it still needs the depth stage enabled, since a disabled stage
    // writes nothing. The ALWAYS function then lets every fragment through to the write.
    desc.depthEnabled = creation.depthTest || creation.depthWrite;
    desc.depthFunction =
        creation.depthTest ? ferrin::RenderComparisonFunction::LESS : ferrin::RenderComparisonFunction::ALWAYS;
    desc.depthWriteEnabled = creation.depthWrite;
    desc.depthClipEnabled = !creation.disableDepthClip;
    desc.stencilEnabled = false;
    desc.multisampling = creation.multisampling.toRender();
    desc.alphaToCoverageEnabled = false;
    desc.primitiveTopology = ferrin::RenderPrimitiveTopology::TRIANGLE_LIST;
    // With clockwise triangles as front faces, culling drops the clockwise ones.
    desc.cullMode = creation.culling ? ferrin::RenderCullMode::FRONT : ferrin::RenderCullMode::NONE;
    desc.frontFace = ferrin::RenderFrontFace::CLOCKWISE;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] =
        creation.usesHDR ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
    desc.depthTargetFormat = RenderFormat::D32_FLOAT;
    desc.logicOpEnabled = false;
    ferrin::RenderBlendDesc& blend = desc.renderTargetBlend[0];
    if (creation.alphaBlend) {
        blend.blendEnabled = 1;
        // Dual-source blending: the weight is the alpha of the pixel program's second colour
        // output, not of the colour being written. A weight of 0.25 gives 0.25 of the new colour
        // plus 0.75 of the stored one. The second output is only a blend input, so the target
        // count stays 1.
        blend.srcBlend = ferrin::RenderBlend::SRC1_ALPHA;
        blend.dstBlend = ferrin::RenderBlend::INV_SRC1_ALPHA;
    }
    // Coverage can accumulate while colour blending is off, so this branch enables blending
    // itself; otherwise the alpha factor would have no effect. The target's existing alpha is kept
    // in full as one term of the result.
    if (creation.coverageAdd) {
        blend.blendEnabled = 1;
        blend.dstBlendAlpha = ferrin::RenderBlend::ONE;
    }
    desc.inputSlots = inputSlots;
    desc.inputSlotsCount = 3;
    desc.inputElements = inputElements;
    desc.inputElementsCount = 3;
    // The description borrows this storage from the creation record, which must stay alive until
    // the call below returns.
    desc.specConstants = creation.specConstants.empty() ? nullptr : creation.specConstants.data();
    desc.specConstantsCount = std::uint32_t(creation.specConstants.size());
    desc.allowDerivatives = creation.allowDerivatives;
    desc.basePipeline = creation.basePipeline;
    return creation.device->createGraphicsPipeline(desc);
}

RasterShaderText RasterShader::generateShaderText(const ShaderDescription& description) {
    const bool smooth = (description.flags & RenderFlag::SmoothShade) != 0;
    std::string common = "uint select_uint(bool cond, uint val1, uint val2) {\n"
                         "    return select(cond, val1, val2);\n"
                         "}\n"
                         "int select_int(bool cond, int val1, int val2) {\n"
                         "    return select(cond, val1, val2);\n"
                         "}\n"
                         " typedef uint RenderFlags;\n"
                         "    struct RenderParams {\n"
                         "        uint ccL;\n"
                         "        uint ccH;\n"
                         "        uint omL;\n"
                         "        uint omH;\n"
                         "        RenderFlags flags;\n"
                         "    };\n"
                         "\n";
    // The inserted text has to declare a variable named rp, because the appended statement returns
    // it.
    common += "RenderParams getRenderParams() {" + description.toRenderParamsText() + "; return rp; }";

    RasterShaderText text;
    text.vertexText = common;
    text.vertexText +=
        "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out float4, "
        "out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : "
        "TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out float2 oUV : "
        "TEXCOORD,   out float4 oSmoothColor : COLOR0";
    // RasterVS writes a flat colour in both cases. With smooth shading it lands in a local
    // variable and is dropped, so COLOR1 is absent here exactly when the pixel entry does not
    // declare it.
    text.vertexText += smooth ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    text.vertexText += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, "
                       "oFlatColor);}";

    text.pixelText = common;
    text.pixelText +=
        "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out float4);"
        "[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV : "
        "TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    if (!smooth) {
        text.pixelText += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    }
    text.pixelText += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    // RasterPS still takes a flat colour, so the interpolated one stands in for it.
    if (smooth) {
        text.pixelText += "float4 vertexFlatColor = vertexSmoothColor;";
    }
    text.pixelText += "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), "
                      "vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, false, resultColor, "
                      "resultAlpha)) discard;   pixelColor = resultColor;   pixelAlpha = resultAlpha;}";
    return text;
}

} // namespace Lumara
