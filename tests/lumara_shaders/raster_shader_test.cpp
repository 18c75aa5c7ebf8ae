// Raster shaders and the ubershader on the recording device: the pipeline state a description asks
// for (copy and fill modes, the force-blend cases, depth and coverage), the pipeline description
// built from it, the module slots, the SPIR-V specialisation of the carried modules (checked by
// spirv-val), the Direct3D 12 entry texts byte for byte, and the ubershader's workers and pipelines.
#include "lumara/shaders/raster_shader.h"
#include "lumara/shaders/raster_shader_uber.h"
#include "lumara/shaders/programs/raster/raster.frag.slot2.h"
#include "lumara/shaders/programs/raster/raster.frag.slot3.h"
#include "lumara/shaders/programs/raster/raster.frag.slot8.h"
#include "lumara/shaders/programs/raster/raster.frag.slot9.h"
#include "lumara/shaders/programs/raster/raster.vert.slot0.h"
#include "lumara/shaders/programs/raster/raster.vert.slot1.h"
#include "lumara/shaders/shader_library.h"
#include "tests/lumara_shaders/spirv_tools.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace raster_shader_test {

using ferrin::RenderBlend;
using ferrin::RenderComparisonFunction;
using ferrin::RenderCullMode;
using ferrin::RenderFormat;
using Lumara::RasterShader;
using Lumara::RasterShaderUber;
using Lumara::ShaderDescription;

// Tests how a ShaderDescription becomes a raster pipeline, first through static functions that
// need no device (state, slots, entry text, job lists) and then through RasterShader and
// RasterShaderUber on a recording device. The helpers below pack mode bits for the state table.
// The device tests create objects and read back the recorded shaders and pipelines in order of
// creation. Those records pile up during a test, so the loops note the old count first and look at
// what was added after it.
constexpr std::uint32_t forceBlend = 1u << 14;
// Selector values for the blender fields: 1 picks memory in the P and M fields, 3 picks zero in
// the A and B fields.
constexpr std::uint32_t memory = 1, zero = 3;

// Packs the first cycle's selectors into omL. Each field is two bits wide and nothing is masked,
// so arguments must be 0 to 3. For example, firstCycle(memory, zero, 0, 0) is 1 << 30 | 3 << 26,
// which is 0x4C000000.
std::uint32_t firstCycle(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
    return p << 30 | a << 26 | m << 22 | b << 18;
}
// The second cycle's fields sit two bits below those of the first, so the two results can be
// combined with OR without overlap. secondCycle(memory, zero, 0, 0) is 0x13000000.
std::uint32_t secondCycle(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
    return p << 28 | a << 24 | m << 20 | b << 16;
}
// Places the cycle type in bits 20 and 21 of omH: 0 is one cycle, 1 two cycles, 2 copy and 3 fill,
// so cycles(3) is 0x300000.
std::uint32_t cycles(std::uint32_t type) {
    return type << 20;
}

// One row of the state table. The flags at the end are in the order the rows list them, and those
// a row leaves out become false through aggregate initialisation, so a short row still checks that
// they are off.
struct StateCase {
    const char* name;
    std::uint32_t omL;
    std::uint32_t omH;
    std::uint32_t flags;
    bool alphaBlend, culling, depthTest, depthWrite, coverageAdd, disableDepthClip, usesHDR;
};

// Runs the mode bits through applyPipelineState alone and compares all seven resulting flags, so a
// rule that changes one flag cannot disturb another unnoticed.
TEST(RasterShaderState, DescriptionsGiveThePipelineState) {
    using namespace Lumara::RenderFlag;
    // Neighbouring rows mostly differ in one selector. P memory blends in one-cycle mode even with
    // A zero, but under force-blend it needs a weight that is not zero. With two cycles the last
    // cycle follows the first of these rules, while the first cycle's memory counts only when
    // weighted. Depth bits 0x10 and 0x20 give test and write, and 0xC00 turns the test off. Copy
    // mode drops blending, depth and culling although the row asks for them, yet keeps coverage
    // from 0x100.
    const StateCase cases[] = {
        {"one cycle, memory as P blends whatever A is", firstCycle(memory, zero, 0, 0), cycles(0), 0, true},
        {"force-blend, P memory with A zero does not blend", forceBlend | firstCycle(memory, zero, 0, 0),
         cycles(0), 0, false},
        {"force-blend, P memory with A combined alpha blends", forceBlend | firstCycle(memory, 0, 0, 0),
         cycles(0), 0, true},
        {"force-blend, M memory with B zero does not blend", forceBlend | firstCycle(0, 0, memory, zero),
         cycles(0), 0, false},
        {"force-blend, M memory with B one minus A blends", forceBlend | firstCycle(0, 0, memory, 0), cycles(0),
         0, true},
        {"one cycle, M memory without force-blend does not blend", firstCycle(0, 0, memory, 0), cycles(0), 0,
         false},
        {"two cycles, the second cycle's P memory blends", secondCycle(memory, zero, 0, 0), cycles(1), 0, true},
        {"two cycles, the first cycle's weighted memory blends", firstCycle(memory, 0, 0, 0), cycles(1), 0,
         true},
        {"two cycles, the first cycle's P memory with A zero does not", firstCycle(memory, zero, 0, 0),
         cycles(1), 0, false},
        {"two cycles with force-blend, second M memory and B zero", forceBlend | secondCycle(0, 0, memory, zero),
         cycles(1), 0, false},
        {"fill mode never blends", firstCycle(memory, 0, memory, 0) | 0x30, cycles(3), Culling, false, true,
         true, true},
        {"copy mode: no blend, depth or culling; coverage, clipping and HDR kept",
         forceBlend | firstCycle(memory, 0, 0, 0) | 0x130, cycles(2), Culling | NoDepthClip | HighColorTargets,
         false, false, false, false, true, true, true},
        {"depth compare and update", 0x30, cycles(0), 0, false, false, true, true},
        {"decal depth mode tests no depth", 0x10 | 0xC00, cycles(0), 0, false, false, false, false},
        {"culling, coverage accumulation and no depth clipping", 0x100, cycles(1), Culling | NoDepthClip, false,
         true, false, false, true, true},
    };
    for (const StateCase& c : cases) {
        // Made anew for each row, so a flag set by one case cannot carry over into the next.
        RasterShader::PipelineCreation creation;
        // The first two members are ccL and ccH. They stay zero here because the table varies omL,
        // omH and the flags alone.
        RasterShader::applyPipelineState({0, 0, c.omL, c.omH, c.flags}, creation);
        EXPECT_EQ(creation.alphaBlend, c.alphaBlend) << c.name;
        EXPECT_EQ(creation.culling, c.culling) << c.name;
        EXPECT_EQ(creation.depthTest, c.depthTest) << c.name;
        EXPECT_EQ(creation.depthWrite, c.depthWrite) << c.name;
        EXPECT_EQ(creation.coverageAdd, c.coverageAdd) << c.name;
        EXPECT_EQ(creation.disableDepthClip, c.disableDepthClip) << c.name;
        EXPECT_EQ(creation.usesHDR, c.usesHDR) << c.name;
    }
}

// Smooth shading picks vertex slot 0 and pixel slots 2 or 3; flat shading picks 1 and 8 or 9. Any
// sample count above one adds 1 to the pixel slot, so 2 and 4 samples share a module.
// parsedModules fills the same six slots.
TEST(RasterShaderState, SlotsFollowSmoothShadingAndTheSampleCount) {
    const ShaderDescription smooth{0, 0, 0, 0, Lumara::RenderFlag::SmoothShade};
    const ShaderDescription flat{};
    EXPECT_EQ(RasterShader::vertexSlot(smooth), 0u);
    EXPECT_EQ(RasterShader::vertexSlot(flat), 1u);
    EXPECT_EQ(RasterShader::pixelSlot(smooth, 1), 2u);
    EXPECT_EQ(RasterShader::pixelSlot(smooth, 4), 3u);
    EXPECT_EQ(RasterShader::pixelSlot(flat, 1), 8u);
    EXPECT_EQ(RasterShader::pixelSlot(flat, 2), 9u);
}

// Fixture that creates its device through the recording interface, with SPIR-V as the shader
// format, and gives typed access to what was recorded.
class RasterShaderRecording : public ::testing::Test {
protected:
    void SetUp() override {
        interface_.capabilities.shaderFormat = ferrin::RenderShaderFormat::SPIRV;
        device_ = interface_.createDevice("");
    }

    // The cast is unchecked and relies on device_ coming from interface_, which makes recording
    // devices.
    ferrin_recording::RecordingDevice& device() { return static_cast<ferrin_recording::RecordingDevice&>(*device_); }

    // Declared before device_, so the interface outlives the device it created.
    ferrin_recording::RecordingInterface interface_;
    std::unique_ptr<ferrin::RenderDevice> device_;
};

// Calls createPipeline twice with opposite flags and checks the recorded descriptions. All seven
// flags are assigned again or first set before the second call, because the same creation object
// is used for both.
TEST_F(RasterShaderRecording, CreatePipelineFillsTheDescription) {
    RasterShader::PipelineCreation creation;
    creation.device = device_.get();
    creation.depthTest = true;
    creation.alphaBlend = true;
    creation.culling = true;
    RasterShader::createPipeline(creation);
    creation.depthTest = false;
    creation.depthWrite = true;
    creation.alphaBlend = false;
    creation.coverageAdd = true;
    creation.culling = false;
    creation.disableDepthClip = true;
    creation.usesHDR = true;
    RasterShader::createPipeline(creation);

    const auto descs = device().createdGraphicsPipelines();
    // Fatal on a wrong count, because the references below index the list directly.
    ASSERT_EQ(descs.size(), 2u);
    const ferrin::RenderGraphicsPipelineDesc& tested = descs[0];
    EXPECT_TRUE(tested.depthEnabled);
    // Testing and writing are separate: a pipeline that tests depth leaves the buffer unchanged
    // unless depthWrite is set too.
    EXPECT_FALSE(tested.depthWriteEnabled);
    EXPECT_EQ(tested.depthFunction, RenderComparisonFunction::LESS);
    EXPECT_TRUE(tested.depthClipEnabled);
    EXPECT_EQ(tested.cullMode, RenderCullMode::FRONT);
    EXPECT_EQ(tested.frontFace, ferrin::RenderFrontFace::CLOCKWISE);
    EXPECT_EQ(tested.renderTargetFormat[0], RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(tested.depthTargetFormat, RenderFormat::D32_FLOAT);
    EXPECT_EQ(tested.renderTargetBlend[0].blendEnabled, 1u);
    // Dual-source blending: the factor comes from the pixel shader's second output, the pixelAlpha
    // written to SV_TARGET1 in the entry text, and not from the alpha of the colour itself.
    EXPECT_EQ(tested.renderTargetBlend[0].srcBlend, RenderBlend::SRC1_ALPHA);
    EXPECT_EQ(tested.renderTargetBlend[0].dstBlend, RenderBlend::INV_SRC1_ALPHA);
    // Without coverageAdd the alpha already in the target is dropped. The second pipeline sets
    // coverageAdd and gets ONE here, so the old alpha counts.
    EXPECT_EQ(tested.renderTargetBlend[0].dstBlendAlpha, RenderBlend::ZERO);
    EXPECT_EQ(tested.inputSlotsCount, 3u);
    EXPECT_EQ(tested.inputElementsCount, 3u);
    EXPECT_FALSE(tested.stencilEnabled);

    const ferrin::RenderGraphicsPipelineDesc& written = descs[1];
    // Depth stays enabled although depthTest is false, since graphics APIs skip depth writes when
    // the depth test is disabled. The ALWAYS comparison lets every fragment through, so the write
    // happens without a real test.
    EXPECT_TRUE(written.depthEnabled);
    EXPECT_TRUE(written.depthWriteEnabled);
    EXPECT_EQ(written.depthFunction, RenderComparisonFunction::ALWAYS);
    EXPECT_FALSE(written.depthClipEnabled);
    EXPECT_EQ(written.cullMode, RenderCullMode::NONE);
    EXPECT_EQ(written.renderTargetFormat[0], RenderFormat::R16G16B16A16_UNORM);
    // Blending stays on even when alphaBlend is false. The colour factors ONE and ZERO simply
    // replace the colour, while the alpha channel can still use its own factors to add coverage.
    EXPECT_EQ(written.renderTargetBlend[0].blendEnabled, 1u);
    EXPECT_EQ(written.renderTargetBlend[0].srcBlend, RenderBlend::ONE);
    EXPECT_EQ(written.renderTargetBlend[0].dstBlend, RenderBlend::ZERO);
    EXPECT_EQ(written.renderTargetBlend[0].dstBlendAlpha, RenderBlend::ONE);

    EXPECT_EQ(std::string(RasterShader::inputElements[1].semanticName), "TEXCOORD");
    EXPECT_EQ(RasterShader::inputElements[1].format, RenderFormat::R32G32_FLOAT);
    // Two 32-bit floats take 8 bytes, matching the R32G32_FLOAT format of the texture coordinates;
    // the four floats of the colour take 16.
    EXPECT_EQ(RasterShader::inputSlots[1].stride, 8u);
    EXPECT_EQ(RasterShader::inputSlots[2].stride, 16u);
}

// Builds the module table that the SPIR-V tests pass to RasterShader, using the carried vertex and
// pixel modules. Slots not parsed here keep their default, unparsed module.
RasterShader::SpecializationModules parsedModules() {
    RasterShader::SpecializationModules modules;
    const auto parse = [&](std::uint32_t slot, const std::uint8_t* bytes, std::size_t size) {
        // The pointer is passed as 32-bit words but the size stays in bytes. A failed parse is
        // reported with its slot and the remaining modules are still tried.
        EXPECT_TRUE(modules[slot].parse(reinterpret_cast<const std::uint32_t*>(bytes), size)) << slot;
    };
    using namespace Lumara::spirv;
    parse(0, rasterVertSlot0, sizeof(rasterVertSlot0));
    parse(1, rasterVertSlot1, sizeof(rasterVertSlot1));
    parse(2, rasterFragSlot2, sizeof(rasterFragSlot2));
    parse(3, rasterFragSlot3, sizeof(rasterFragSlot3));
    parse(8, rasterFragSlot8, sizeof(rasterFragSlot8));
    parse(9, rasterFragSlot9, sizeof(rasterFragSlot9));
    return modules;
}

// Specialises the carried modules for several descriptions and hands each recorded result to the
// validator, which catches a constant patched into an invalid module even when pipeline creation
// succeeds.
TEST_F(RasterShaderRecording, SpecialisedModulesPassTheValidator) {
    const RasterShader::SpecializationModules modules = parsedModules();
    const std::uint32_t combinerTexelEnv = 0x00121824u; // a mix of texel, shade and environment inputs
    // One smooth and two flat descriptions. With sample counts 1 and 4 they reach all six parsed
    // slots: 0, 2 and 3 for smooth shading, 1, 8 and 9 for flat. They also cover one-cycle,
    // two-cycle and copy modes.
    const ShaderDescription descriptions[] = {
        {0xFC121824u, 0xFF33FFFFu, 0x00504A50u | 0x30, cycles(0) | 0x2000, Lumara::RenderFlag::SmoothShade |
                                                                              Lumara::RenderFlag::UsesTexel0},
        {combinerTexelEnv, 0xFFFFFFFFu, 0x0C184B50u | forceBlend, cycles(1), Lumara::RenderFlag::Culling},
        {0, 0, 0xC00u | 0x100, cycles(2), Lumara::RenderFlag::TextureLOD | Lumara::RenderFlag::UsesTexel1},
    };
    std::size_t checked = 0;
    for (const std::uint32_t samples : {1u, 4u}) {
        for (const ShaderDescription& description : descriptions) {
            Lumara::Multisampling multisampling;
            // Sets the count alone, which is enough to select the multisampled pixel slot; no
            // sample positions are asked for.
            multisampling.sampleCount = samples;
            // Shaders from earlier rounds remain in the record, so the new pair starts at this
            // position: the vertex shader first, then the pixel shader.
            const std::size_t before = device().createdShaders().size();
            RasterShader shader(device_.get(), description, nullptr, ferrin::RenderShaderFormat::SPIRV,
                                multisampling, nullptr, modules);
            ASSERT_NE(shader.pipeline(), nullptr);
            const auto shaders = device().createdShaders();
            ASSERT_EQ(shaders.size(), before + 2);
            EXPECT_EQ(shaders[before].entryPoint, "VSMain");
            EXPECT_EQ(shaders[before + 1].entryPoint, "PSMain");
            for (std::size_t s = before; s < shaders.size(); ++s) {
                const auto* bytes = static_cast<const std::uint8_t*>(shaders[s].data);
                // The validator helper takes words, so the recorded bytes are copied into a vector
                // and converted first.
                spirv_test::expectValidModule(
                    spirv_test::toWords(std::vector<std::uint8_t>(bytes, bytes + shaders[s].size)));
                ++checked;
            }
        }
    }
    // Two sample counts times three descriptions times two stages gives 12, which proves that no
    // combination was skipped.
    EXPECT_EQ(checked, 12u);
}

// Two separate causes of failure: modules that were never parsed, and parsed modules combined with
// the DXIL format and no further shader input. Both must throw from the constructor.
TEST_F(RasterShaderRecording, AFailedSpecialisationThrowsAndMakesNoPipeline) {
    RasterShader::SpecializationModules modules; // nothing parsed
    EXPECT_THROW(RasterShader(device_.get(), ShaderDescription{}, nullptr, ferrin::RenderShaderFormat::SPIRV,
                              Lumara::Multisampling(), nullptr, modules),
                 std::runtime_error);
    EXPECT_THROW(RasterShader(device_.get(), ShaderDescription{}, nullptr, ferrin::RenderShaderFormat::DXIL,
                              Lumara::Multisampling(), nullptr, parsedModules()),
                 std::runtime_error);
    // Both throws must come before a pipeline is created, so that no half-built pipeline stays on
    // the device.
    EXPECT_TRUE(device().createdGraphicsPipelines().empty());
}

// The start shared by all four expected texts. The comparison is byte for byte, so the blank
// before typedef and the indentation are part of it. It is a plain C string, which is why the
// tests wrap it in std::string before appending.
const char* const commonHeader = "uint select_uint(bool cond, uint val1, uint val2) {\n"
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

// Compares the complete generated text, spacing and doubled semicolons included, so any edit to
// the generator's strings must be repeated here.
TEST(RasterShaderText, EntryTextsAreExactWithAndWithoutAFlatColour) {
    // Four different small values make a swapped field visible in the text. The flags have their
    // top bit set: 0x80000008 must be printed as 2147483656 and not as a negative number. Unlike
    // the other fields, the flags are written without a U suffix.
    const ShaderDescription smooth{1, 2, 3, 4, 0x80000008u};
    const std::string smoothParams = "RenderParams getRenderParams() {RenderParams rp;rp.omL = 3U;rp.omH = 4U;"
                                     "rp.ccL = 1U;rp.ccH = 2U;rp.flags = 2147483656;; return rp; }";
    const Lumara::RasterShaderText smoothText = RasterShader::generateShaderText(smooth);
    // With smooth shading the flat colour does not leave the vertex shader: it is a local variable
    // that receives the unused output of RasterVS.
    EXPECT_EQ(smoothText.vertexText,
              std::string(commonHeader) + smoothParams +
                  "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, "
                  "out float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   "
                  "in float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   "
                  "out float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0) { float4 oFlatColor;   "
                  "RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, "
                  "oFlatColor);}");
    // The vertex stage passes no flat colour here, so the pixel entry fills vertexFlatColor from
    // the smooth colour before calling RasterPS.
    EXPECT_EQ(smoothText.pixelText,
              std::string(commonHeader) + smoothParams +
                  "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
                  "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
                  "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0, out float4 pixelColor : "
                  "SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {float4 vertexFlatColor = "
                  "vertexSmoothColor;   float4 resultColor;   float4 resultAlpha;   if "
                  "(!RasterPS(getRenderParams(), vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, "
                  "false, resultColor, resultAlpha)) discard;   pixelColor = resultColor;   pixelAlpha = "
                  "resultAlpha;}");

    // No flag is set, so the text takes the flat form, with other numbers than the smooth case to
    // show that the parameters come from the description.
    const ShaderDescription flat{5, 6, 7, 8, 0};
    const std::string flatParams = "RenderParams getRenderParams() {RenderParams rp;rp.omL = 7U;rp.omH = 8U;"
                                   "rp.ccL = 5U;rp.ccH = 6U;rp.flags = 0;; return rp; }";
    const Lumara::RasterShaderText flatText = RasterShader::generateShaderText(flat);
    // The flat colour is now a real output, COLOR1, next to the smooth one, and the local variable
    // is gone.
    EXPECT_EQ(flatText.vertexText,
              std::string(commonHeader) + flatParams +
                  "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, "
                  "out float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   "
                  "in float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   "
                  "out float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0, out float4 oFlatColor : "
                  "COLOR1) {   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, "
                  "oSmoothColor, oFlatColor);}");
    // The matching input is marked nointerpolation, so the colour stays constant across the
    // triangle. Its semantic must agree with the vertex output above, or the two stages would not
    // link.
    EXPECT_EQ(flatText.pixelText,
              std::string(commonHeader) + flatParams +
                  "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
                  "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
                  "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0, nointerpolation in float4 "
                  "vertexFlatColor : COLOR1, out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : "
                  "SV_TARGET1) {   float4 resultColor;   float4 resultAlpha;   if "
                  "(!RasterPS(getRenderParams(), vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, "
                  "false, resultColor, resultAlpha)) discard;   pixelColor = resultColor;   pixelAlpha = "
                  "resultAlpha;}");
}

// Checks how the eight pipelines are shared out and how a pipeline's index is built from its three
// flags.
TEST(RasterShaderUberJobs, PipelinesAreDealtToAtMostEightWorkers) {
    using Jobs = std::vector<std::vector<std::uint32_t>>;
    // Pipeline i goes to worker i modulo the number of workers, so three workers get 0 3 6, 1 4 7
    // and 2 5. A thread count of 0 is treated as 1, and 16 is cut to 8 so that no worker has an
    // empty list.
    EXPECT_EQ(RasterShaderUber::pipelineJobIndices(1), (Jobs{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(RasterShaderUber::pipelineJobIndices(0), (Jobs{{0, 1, 2, 3, 4, 5, 6, 7}}));
    EXPECT_EQ(RasterShaderUber::pipelineJobIndices(3), (Jobs{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    EXPECT_EQ(RasterShaderUber::pipelineJobIndices(16), (Jobs{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}));
    // The arguments are bits 0, 1 and 2 of the index: true, false, true is 1 + 4 = 5, and false,
    // true, false is 2.
    EXPECT_EQ(RasterShaderUber::pipelineIndex(true, false, true), 5u);
    EXPECT_EQ(RasterShaderUber::pipelineIndex(false, true, false), 2u);
}

// The index a recorded ubershader pipeline stands for.
std::uint32_t uberIndex(const ferrin::RenderGraphicsPipelineDesc& desc) {
    // Works back from the recorded state to the three flags, using the mapping that the
    // createPipeline test checks: LESS stands for depth testing, and a destination alpha factor of
    // ONE stands for added coverage.
    return RasterShaderUber::pipelineIndex(desc.depthFunction == RenderComparisonFunction::LESS,
                                           desc.depthWriteEnabled,
                                           desc.renderTargetBlend[0].dstBlendAlpha == RenderBlend::ONE);
}

// Repeats the creation with one, three and eight threads. What gets created must not depend on the
// thread count, though the order after the first pipeline may.
TEST_F(RasterShaderRecording, UbershaderCreatesPipelineZeroFirstThenTheRest) {
    Lumara::ShaderLibrary library(false, false);
    for (const std::uint32_t threads : {1u, 3u, 8u}) {
        const std::size_t before = device().createdGraphicsPipelines().size();
        {
            // Lives in an inner scope, so the ubershader is destroyed before the recorded list is
            // read and cannot add to it any more.
            RasterShaderUber uber(device_.get(), ferrin::RenderShaderFormat::SPIRV, Lumara::Multisampling(),
                                  library, threads);
            // Has to come before the getters, because the pipelines are made by worker threads and
            // may not exist until the wait returns.
            uber.waitForPipelineCreation();
            uber.waitForPipelineCreation(); // a second wait returns at once
            for (std::uint32_t i = 0; i < 8; ++i) {
                // The masked bits turn into the three flags in the same bit order as
                // pipelineIndex, so i runs through all eight combinations.
                EXPECT_NE(uber.getPipeline(i & 1, i & 2, i & 4), nullptr) << i;
            }
            EXPECT_NE(uber.postBlendNoiseAddPipeline(), nullptr);
            EXPECT_NE(uber.postBlendNoiseSubtractPipeline(), nullptr);
            EXPECT_NE(uber.postBlendNoiseNegativePipeline(), nullptr);
            EXPECT_NE(uber.pipelineLayout(), nullptr);
        }
        const auto descs = device().createdGraphicsPipelines();
        // Eight ubershader pipelines plus three for the noise pass make 11 new entries per round.
        ASSERT_EQ(descs.size(), before + 11) << threads;
        // Ubershader and noise pipelines are collected apart, so it does not matter where the
        // noise ones fall among the others.
        std::vector<std::uint32_t> order;
        std::vector<ferrin::RenderBlendOperation> noise;
        for (std::size_t d = before; d < descs.size(); ++d) {
            // A source alpha factor of ZERO marks a noise pipeline. Together with a destination
            // factor of ONE it leaves the target's alpha as it was. The continue keeps these
            // entries away from the checks meant for ubershader pipelines.
            if (descs[d].renderTargetBlend[0].srcBlendAlpha == RenderBlend::ZERO) {
                noise.push_back(descs[d].renderTargetBlend[0].blendOp);
                EXPECT_EQ(descs[d].renderTargetBlend[0].dstBlendAlpha, RenderBlend::ONE);
                EXPECT_FALSE(descs[d].depthEnabled);
                continue;
            }
            // Dual-source blending, unclipped depth and no culling hold for all eight, so these
            // states are not part of the index.
            EXPECT_EQ(descs[d].renderTargetBlend[0].srcBlend, RenderBlend::SRC1_ALPHA);
            EXPECT_FALSE(descs[d].depthClipEnabled);
            EXPECT_EQ(descs[d].cullMode, RenderCullMode::NONE);
            order.push_back(uberIndex(descs[d]));
        }
        ASSERT_EQ(order.size(), 8u) << threads;
        // Pipeline 0 must be recorded first whatever the thread count, so it has to be finished
        // before the workers begin on the rest.
        EXPECT_EQ(order.front(), 0u) << threads;
        // A set drops duplicates, so a size of 8 together with the count above means that each
        // index from 0 to 7 was created exactly once.
        EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()).size(), 8u) << threads;
        // The complete order is fixed with a single worker alone; several workers may record their
        // pipelines in any interleaving.
        if (threads == 1) {
            EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        }
        // The noise pipelines keep one order among themselves for all thread counts: one that
        // adds, then two that use the reversed subtraction. The blend operation does not tell the
        // last two apart.
        EXPECT_EQ(noise, (std::vector<ferrin::RenderBlendOperation>{ferrin::RenderBlendOperation::ADD,
                                                                     ferrin::RenderBlendOperation::REV_SUBTRACT,
                                                                     ferrin::RenderBlendOperation::REV_SUBTRACT}));
    }
}

} // namespace raster_shader_test
