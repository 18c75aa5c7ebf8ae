// One specialised raster pipeline: the raster pass's vertex and pixel programs with the five words
// of one shader description built in, and the pipeline state the description implies. Also owns the
// pipeline-state rules and the vertex input that the ubershader shares, and the entry texts that
// bind a description to the raster libraries on Direct3D 12 (which the debugger shows).
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_device.h"
#include "ferrin/render_enums.h"
#include "ferrin/render_pipeline.h"
#include "lumara/shaders/multisampling.h"
#include "lumara/shaders/shader_description.h"
#include "lumara/shaders/spirv_shader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumara {

class ShaderCompiler;

struct RasterShaderText {
    std::string vertexText;
    std::string pixelText;
};

class RasterShader {
public:
    // Everything a raster pipeline is made from; the shaders and the layout are not owned.
    struct PipelineCreation {
        ferrin::RenderDevice* device = nullptr;
        const ferrin::RenderPipelineLayout* pipelineLayout = nullptr;
        const ferrin::RenderShader* vertexShader = nullptr;
        const ferrin::RenderShader* pixelShader = nullptr;
        bool alphaBlend = false;
        bool culling = false;
        bool disableDepthClip = false;
        bool depthTest = false;
        bool depthWrite = false;
        bool coverageAdd = false;
        bool usesHDR = false;
        std::vector<ferrin::RenderSpecConstant> specConstants;
        Multisampling multisampling;
        // Passed to the pipeline's description: a pipeline that allows derivatives, and one made
        // from the same shaders that this one derives from, sharing its program where the device can.
        bool allowDerivatives = false;
        const ferrin::RenderPipeline* basePipeline = nullptr;
    };

    // The parsed specialisable modules by slot: 0 vertex without and 1 with a flat colour; pixel
    // without a flat colour 2 (single-sampled) and 3 (multisampled), with one 8 and 9. Slots 4 to 7
    // stay empty.
    static constexpr std::uint32_t specializationSlotCount = 10;
    using SpecializationModules = std::array<SpirvShader, specializationSlotCount>;

    // The vertex input of every raster pipeline: position, texture coordinate and colour, one
    // per-vertex buffer each.
    static const ferrin::RenderInputSlot inputSlots[3];
    static const ferrin::RenderInputElement inputElements[3];

    // Builds the two shaders for the format and the pipeline. On SPIR-V the modules of the slots
    // the description picks are specialised with its words; a specialisation that fails throws
    // std::runtime_error and no pipeline is made. Direct3D 12's compile-and-link path needs the
    // DirectX shader compiler, which this platform lacks: any format but SPIR-V throws.
    RasterShader(ferrin::RenderDevice* device, const ShaderDescription& description,
                 const ferrin::RenderPipelineLayout* pipelineLayout, ferrin::RenderShaderFormat shaderFormat,
                 const Multisampling& multisampling, const ShaderCompiler* shaderCompiler,
                 const SpecializationModules& specializationModules);

    const ShaderDescription& description() const { return description_; }
    ferrin::RenderPipeline* pipeline() const { return pipeline_.get(); }

    // Slot choice: smooth shading (flags bit 3) takes the modules without a flat colour.
    static std::uint32_t vertexSlot(const ShaderDescription& description);
    static std::uint32_t pixelSlot(const ShaderDescription& description, std::uint32_t sampleCount);

    // The pipeline-level state the description asks for: blending, culling, depth test and write,
    // coverage accumulation, depth clipping and the target format. Leaves the other fields alone.
    static void applyPipelineState(const ShaderDescription& description, PipelineCreation& creation);
    // Whether the blender reads the memory colour in a way that matters (the fixed-function blend).
    static bool blenderReadsMemory(std::uint32_t otherModeL, std::uint32_t otherModeH);

    // The pipeline for a creation record; the ubershader builds its pipelines with it too.
    static std::unique_ptr<ferrin::RenderPipeline> createPipeline(const PipelineCreation& creation);

    // The Direct3D 12 entry texts that bind the description's words to the raster libraries.
    static RasterShaderText generateShaderText(const ShaderDescription& description);

private:
    ShaderDescription description_;
    ferrin::RenderDevice* device_ = nullptr;
    std::unique_ptr<ferrin::RenderPipeline> pipeline_;
};

} // namespace Lumara
