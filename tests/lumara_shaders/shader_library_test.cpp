// The shader library on the recording device: the binary chosen by the interface's shader format,
// the entry points, which records each setup creates, the target formats, and the multisampled
// records replaced when the sample count changes.
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shader_library_test {

using ferrin::RenderFormat;
using ferrin::RenderShaderFormat;
using Lumara::FixedPipeline;
using Lumara::Multisampling;
using Lumara::ShaderLibrary;

// Multisampled records with the standard positions, as a device without custom positions runs them.
Multisampling standardPositions(std::uint32_t count) {
    Multisampling ms;
    // Sets the count after default construction, which gives more than one sample without asking
    // the constructor for custom positions.
    ms.sampleCount = count;
    return ms;
}

// The pointers refer to members of the library, so the list must not outlive it. Collected afresh
// or not, it shows what each record holds at the time it is read.
std::vector<const FixedPipeline*> commonRecords(const ShaderLibrary& l) {
    return {&l.bicubicScaling,     &l.boxFilter,        &l.compose,
            &l.fbChangesClear,     &l.fbChangesCompare, &l.fbChangesNew,
            &l.fbReinterpret,      &l.fbWriteColor,     &l.fbWriteDepth,
            &l.fbWriteDepthMS,     &l.textureFilter,    &l.histogramAverage,
            &l.histogramClear,     &l.histogramSet,     &l.idle,
            &l.luminanceHistogram, &l.rspModify,        &l.rspProcess,
            &l.rspSmoothNormal,    &l.rspWorld,         &l.textureCopy,
            &l.textureDecode,      &l.videoInterfaceNearest,
            &l.videoInterfaceLinear, &l.videoInterfacePixelScaling, &l.videoInterfaceWholeTexels};
}

// The records that setupMultisamplingShaders fills at any sample count, one included.
// setupCommonShaders leaves them empty.
std::vector<const FixedPipeline*> multisamplingRecords(const ShaderLibrary& l) {
    return {&l.fbChangesDrawColor, &l.fbChangesDrawDepth, &l.rtCopyDepthToColor, &l.rtCopyColorToDepth,
            &l.postProcess,        &l.bufferVisualization, &l.rspVertexTestZ,    &l.rspVertexTestZMS};
}

// These exist only with more than one sample; at one sample both the pipeline and its layout stay
// null.
std::vector<const FixedPipeline*> multisampledCopies(const ShaderLibrary& l) {
    return {&l.rtCopyDepthToColorMS, &l.rtCopyColorToDepthMS, &l.textureCopyMS};
}

class ShaderLibraryRecording : public ::testing::Test {
protected:
    void SetUp() override {
        // SPIR-V is the starting format for each test; the format test overwrites it for every
        // case before it creates that case's device.
        interface_.capabilities.shaderFormat = RenderShaderFormat::SPIRV;
        device_ = interface_.createDevice("");
    }

    // The unchecked downcast is valid because device_ comes from the recording interface above,
    // which creates recording devices. Another interface here would make it undefined behaviour.
    ferrin_recording::RecordingDevice& device() { return static_cast<ferrin_recording::RecordingDevice&>(*device_); }

    ferrin_recording::RecordingInterface interface_;
    // Declared after the interface so that it is destroyed before it; members are destroyed in
    // reverse order of declaration.
    std::unique_ptr<ferrin::RenderDevice> device_;
};

TEST_F(ShaderLibraryRecording, EachShaderFormatGetsItsOwnBinaryWithTheSameEntryPoints) {
    struct Case {
        RenderShaderFormat format;
        bool bytes;
    };
    // No DirectX shader compiler runs here: the DXIL forms are empty, as an unknown format's are.
    for (const Case c : {Case{RenderShaderFormat::SPIRV, true}, Case{RenderShaderFormat::DXIL, false},
                         Case{RenderShaderFormat::UNKNOWN, false}}) {
        interface_.capabilities.shaderFormat = c.format;
        // A new device for each case keeps the shader list to that case alone, so the totals below
        // do not add up across formats.
        auto made = interface_.createDevice("");
        auto& recording = static_cast<ferrin_recording::RecordingDevice&>(*made);
        ShaderLibrary library(false, false);
        library.setupCommonShaders(interface_, recording);
        library.setupMultisamplingShaders(interface_, recording, Multisampling(1, false));
        const auto shaders = recording.createdShaders();
        ASSERT_FALSE(shaders.empty());
        EXPECT_EQ(shaders.front().entryPoint, "VSMain");
        std::size_t compute = 0;
        std::size_t pixel = 0;
        for (const auto& shader : shaders) {
            EXPECT_EQ(shader.format, c.format);
            // An empty binary does not stop the setup: the shader is still created, with no data
            // and size zero, and keeps its entry point.
            EXPECT_EQ(shader.size > 0, c.bytes);
            EXPECT_EQ(shader.data != nullptr, c.bytes);
            if (c.bytes) {
                // A SPIR-V module starts with its magic number.
                EXPECT_EQ(*static_cast<const std::uint32_t*>(shader.data), 0x07230203u);
            }
            compute += shader.entryPoint == "CSMain";
            pixel += shader.entryPoint == "PSMain";
        }
        // With one sample, the 26 common and 8 multisampling records are made. Compose, texture
        // copy and four video passes give 6 pixel shaders, and 6 more come from the multisampling
        // set, 12 in all. The remaining 20 common records and the two rspVertexTestZ ones are
        // compute, hence 22. A new record changes one of these totals.
        EXPECT_EQ(compute, 22u);
        EXPECT_EQ(pixel, 12u);
    }
}

TEST_F(ShaderLibraryRecording, OneSampleLeavesTheMultisampledCopiesEmpty) {
    ShaderLibrary library(false, false);
    // Starting from null pipelines shows that the non-null ones found later come from the setup
    // call and not from the constructor.
    for (const FixedPipeline* record : commonRecords(library)) {
        EXPECT_EQ(record->pipeline, nullptr);
    }
    library.setupCommonShaders(interface_, *device_);
    for (const FixedPipeline* record : commonRecords(library)) {
        EXPECT_NE(record->pipeline, nullptr);
        EXPECT_NE(record->pipelineLayout, nullptr);
    }
    // The common setup must not touch the second group; it is filled by the separate call below.
    for (const FixedPipeline* record : multisamplingRecords(library)) {
        EXPECT_EQ(record->pipeline, nullptr);
    }
    // Asking for 4 samples with false as the second argument ends with one sample: the copies
    // below stay empty and every graphics pipeline reports a count of 1.
    library.setupMultisamplingShaders(interface_, *device_, Multisampling(4, false));
    for (const FixedPipeline* record : multisamplingRecords(library)) {
        EXPECT_NE(record->pipeline, nullptr);
    }
    for (const FixedPipeline* record : multisampledCopies(library)) {
        EXPECT_EQ(record->pipeline, nullptr);
        EXPECT_EQ(record->pipelineLayout, nullptr);
    }
    for (const auto& desc : device().createdGraphicsPipelines()) {
        EXPECT_EQ(desc.multisampling.sampleCount, 1u);
    }
    EXPECT_TRUE(device().journal.faults().empty());
}

TEST_F(ShaderLibraryRecording, ANewSampleCountReplacesEveryMultisampledRecord) {
    ShaderLibrary library(false, false);
    library.setupCommonShaders(interface_, *device_);
    library.setupMultisamplingShaders(interface_, *device_, standardPositions(4));
    std::vector<const ferrin::RenderPipeline*> before;
    // Both lists, before and after, are filled in the same order, multisampling records first and
    // copies second, so index i means the same record in each.
    for (const FixedPipeline* record : multisamplingRecords(library)) {
        before.push_back(record->pipeline.get());
    }
    for (const FixedPipeline* record : multisampledCopies(library)) {
        // The copies have to exist at 4 samples. Stopping here keeps a null from being saved,
        // which would make the later "was replaced" comparison pass for a record that was merely
        // created.
        ASSERT_NE(record->pipeline, nullptr);
        before.push_back(record->pipeline.get());
    }
    // Kept to show that changing the sample count rebuilds only the multisampled group and leaves
    // common records in place.
    const auto common = library.bicubicScaling.pipeline.get();
    // The device's list grows over both setups, so entries from this index onwards belong to the
    // second one.
    const std::size_t graphicsBefore = device().createdGraphicsPipelines().size();

    library.setupMultisamplingShaders(interface_, *device_, Multisampling(8, true));
    std::vector<const ferrin::RenderPipeline*> after;
    for (const FixedPipeline* record : multisamplingRecords(library)) {
        after.push_back(record->pipeline.get());
    }
    for (const FixedPipeline* record : multisampledCopies(library)) {
        after.push_back(record->pipeline.get());
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NE(after[i], nullptr);
        EXPECT_NE(after[i], before[i]) << "record " << i << " was not replaced";
    }
    EXPECT_EQ(library.bicubicScaling.pipeline.get(), common);

    // fbChangesDraw (2), the colour-depth copies (4), postProcess, bufferVisualization, textureCopyMS.
    const auto graphics = device().createdGraphicsPipelines();
    // Eleven records were replaced, but the two rspVertexTestZ ones are compute pipelines and do
    // not appear in the graphics list, which leaves nine.
    ASSERT_EQ(graphics.size() - graphicsBefore, 9u);
    std::vector<std::uint32_t> counts;
    for (std::size_t i = graphicsBefore; i < graphics.size(); ++i) {
        counts.push_back(graphics[i].multisampling.sampleCount);
        if (graphics[i].multisampling.sampleCount == 8) {
            // With true as the second argument the 8-sample pipelines carry explicit positions.
            // Index 7 is the last of the eight, so a list that was filled only in part would show
            // up here.
            EXPECT_TRUE(graphics[i].multisampling.sampleLocationsEnabled);
            EXPECT_EQ(graphics[i].multisampling.sampleLocations[7].x, 7);
        }
    }
    // In creation order: draw colour and depth, depth to colour, its MS form, colour to depth, its MS
    // form, post-processing, buffer visualisation, then the multisampled texture copy (one sample).
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{8, 8, 1, 8, 1, 8, 8, 8, 1}));
}

TEST_F(ShaderLibraryRecording, HighPrecisionColourChangesOnlyTheColourTargets) {
    std::vector<std::vector<ferrin::RenderGraphicsPipelineDesc>> runs;
    // The first constructor argument is the only difference between the two runs. Each has its own
    // device, so the pipelines line up index by index.
    for (bool hdr : {false, true}) {
        auto made = interface_.createDevice("");
        auto& recording = static_cast<ferrin_recording::RecordingDevice&>(*made);
        ShaderLibrary library(hdr, false);
        library.setupCommonShaders(interface_, recording);
        library.setupMultisamplingShaders(interface_, recording, standardPositions(4));
        runs.push_back(recording.createdGraphicsPipelines());
    }
    // The loop below indexes both runs by the first one's size, so a mismatch has to end the test
    // here.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Creation order: compose, textureCopy, the four video-output passes, then the multisampled set.
    const std::vector<RenderFormat> fixed = {RenderFormat::R32G32B32A32_FLOAT, RenderFormat::UNKNOWN,
                                             RenderFormat::B8G8R8A8_UNORM, RenderFormat::B8G8R8A8_UNORM,
                                             RenderFormat::B8G8R8A8_UNORM, RenderFormat::B8G8R8A8_UNORM};
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        const RenderFormat standard = runs[0][i].renderTargetFormat[0];
        const RenderFormat high = runs[1][i].renderTargetFormat[0];
        // UNKNOWN in the table marks a position whose format does follow the setting. Index 1, the
        // texture copy, therefore goes to the else branch, as does everything from index 6 on;
        // compose and the four video passes keep their format in both runs.
        if (i < fixed.size() && fixed[i] != RenderFormat::UNKNOWN) {
            EXPECT_EQ(standard, fixed[i]) << i;
            EXPECT_EQ(high, fixed[i]) << i;
        } else {
            EXPECT_EQ(standard, RenderFormat::R8G8B8A8_UNORM) << i;
            EXPECT_EQ(high, RenderFormat::R16G16B16A16_UNORM) << i;
        }
        // Depth precision does not depend on the colour setting.
        EXPECT_EQ(runs[0][i].depthTargetFormat, runs[1][i].depthTargetFormat);
    }
}

TEST_F(ShaderLibraryRecording, SamplersAreMadeNearestFirstWithTheSharedDescription) {
    ShaderLibrary library(false, false);
    library.setupCommonShaders(interface_, *device_);
    const auto events = device().journal.events();
    // Guards the indexing below; with fewer events the loop would read past the end.
    ASSERT_GE(events.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // All twenty samplers come first in the journal, ahead of anything else the setup creates.
        // Moving another creation call before them breaks this.
        EXPECT_EQ(events[i], "create sampler");
    }
    const auto desc = Lumara::SamplerSet::describe(ferrin::RenderFilter::LINEAR, true,
                                                   ferrin::RenderTextureAddressMode::MIRROR,
                                                   ferrin::RenderTextureAddressMode::CLAMP);
    // Exact comparison is fine for this float, since -0.25 has an exact binary form.
    EXPECT_EQ(desc.mipLODBias, -0.25f);
    EXPECT_EQ(desc.maxAnisotropy, 16u);
    EXPECT_EQ(desc.addressW, ferrin::RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(desc.borderColor, ferrin::RenderBorderColor::OPAQUE_BLACK);
    EXPECT_EQ(desc.mipmapMode, ferrin::RenderMipmapMode::LINEAR);
    EXPECT_FALSE(desc.comparisonEnabled);
}

} // namespace shader_library_test
