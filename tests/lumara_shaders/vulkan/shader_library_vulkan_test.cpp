// Every record of the shader library created on lavapipe with validation on: the layer checks each
// program's interface against its pipeline layout, and any message fails the test. lavapipe has no
// custom sample positions, so the multisampled records run with four samples at the standard
// positions; the 2- and 8-sample modules are checked by spirv-val in the build.
#include "ferrin/vulkan/pipeline.h"
#include "ferrin/vulkan/pipeline_layout.h"
#include "lumara/shaders/shader_library.h"
#include "tests/ferrin/vulkan/vulkan_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ferrin_test {
namespace shader_library_vulkan_test {

using Lumara::FixedPipeline;
using Lumara::Multisampling;
using Lumara::ShaderLibrary;

// Pairs each record with the name printed when a check on it fails. The pointers refer to members
// of the library passed in, so it must outlive the list. The list is kept by hand: a record left
// out of it is not checked by expectAllValid.
std::vector<std::pair<std::string, const FixedPipeline*>> records(const ShaderLibrary& l) {
    return {{"bicubicScaling", &l.bicubicScaling},
            {"boxFilter", &l.boxFilter},
            {"compose", &l.compose},
            {"bufferVisualization", &l.bufferVisualization},
            {"fbChangesClear", &l.fbChangesClear},
            {"fbChangesDrawColor", &l.fbChangesDrawColor},
            {"fbChangesDrawDepth", &l.fbChangesDrawDepth},
            {"fbChangesCompare", &l.fbChangesCompare},
            {"fbChangesNew", &l.fbChangesNew},
            {"fbReinterpret", &l.fbReinterpret},
            {"fbWriteColor", &l.fbWriteColor},
            {"fbWriteDepth", &l.fbWriteDepth},
            {"fbWriteDepthMS", &l.fbWriteDepthMS},
            {"textureFilter", &l.textureFilter},
            {"histogramAverage", &l.histogramAverage},
            {"histogramClear", &l.histogramClear},
            {"histogramSet", &l.histogramSet},
            {"idle", &l.idle},
            {"luminanceHistogram", &l.luminanceHistogram},
            {"postProcess", &l.postProcess},
            {"rspModify", &l.rspModify},
            {"rspProcess", &l.rspProcess},
            {"rspSmoothNormal", &l.rspSmoothNormal},
            {"rspVertexTestZ", &l.rspVertexTestZ},
            {"rspVertexTestZMS", &l.rspVertexTestZMS},
            {"rspWorld", &l.rspWorld},
            {"rtCopyColorToDepth", &l.rtCopyColorToDepth},
            {"rtCopyDepthToColor", &l.rtCopyDepthToColor},
            {"rtCopyColorToDepthMS", &l.rtCopyColorToDepthMS},
            {"rtCopyDepthToColorMS", &l.rtCopyDepthToColorMS},
            {"textureDecode", &l.textureDecode},
            {"textureCopy", &l.textureCopy},
            {"textureCopyMS", &l.textureCopyMS},
            {"videoInterfaceLinear", &l.videoInterfaceLinear},
            {"videoInterfaceNearest", &l.videoInterfaceNearest},
            {"videoInterfacePixelScaling", &l.videoInterfacePixelScaling},
            {"videoInterfaceWholeTexels", &l.videoInterfaceWholeTexels}};
}

// The null checks come first because the lines after them dereference both pointers. A failed
// ASSERT leaves only this function, so the records after it go unchecked while the calling test
// carries on. The casts to the Vulkan classes hold only for a library set up on a Vulkan device.
void expectAllValid(const ShaderLibrary& library) {
    for (const auto& [name, record] : records(library)) {
        ASSERT_NE(record->pipeline, nullptr) << name;
        ASSERT_NE(record->pipelineLayout, nullptr) << name;
        EXPECT_TRUE(static_cast<const ferrin::VulkanPipeline&>(*record->pipeline).isValid()) << name;
        EXPECT_TRUE(static_cast<const ferrin::VulkanPipelineLayout&>(*record->pipelineLayout).isValid()) << name;
    }
}

// Sets up a fresh library for each hdr value, first with the sample count the device's
// capabilities allow and then with four samples on the same library. The second multisampling
// setup thus also has to work on a library that has already been through one.
TEST_F(VulkanTest, EveryRecordIsCreatedForOneAndThenFourSamples) {
    for (bool hdr : {false, true}) {
        ShaderLibrary library(hdr, false);
        library.setupCommonShaders(*interface_, *device_);
        // Four samples are requested, but without custom sample positions the constructor falls
        // back to one, and setup then leaves the multisampled copy record empty. A device that has
        // them skips both expectations.
        const Multisampling single(4, device_->getCapabilities().sampleLocations);
        library.setupMultisamplingShaders(*interface_, *device_, single);
        if (!device_->getCapabilities().sampleLocations) {
            EXPECT_EQ(single.sampleCount, 1u);
            EXPECT_EQ(library.textureCopyMS.pipeline, nullptr);
        }
        // Four samples at the standard positions, which lavapipe offers for these formats.
        Multisampling four;
        // The count is assigned directly because the constructor used above would reduce it to one
        // again on a device without custom sample positions.
        four.sampleCount = 4;
        // The supported counts form a bit mask in which the bit of value 4 stands for four
        // samples. ASSERT ends the test here, before pipelines are requested with a count the
        // device does not offer.
        ASSERT_NE(device_->getSampleCountsSupported(library.colorFormat()) & 4u, 0u);
        library.setupMultisamplingShaders(*interface_, *device_, four);
        // This has to wait for the four-sample setup: after a one-sample setup textureCopyMS is
        // still null and the first ASSERT on it would fail.
        expectAllValid(library);
        // Checked apart from validity because the validation layer can report a mismatch while the
        // create call still succeeds and returns a usable handle. Checking inside the loop covers
        // both setups of this hdr value.
        EXPECT_TRUE(newValidationErrors().empty());
    }
}

} // namespace shader_library_vulkan_test
} // namespace ferrin_test
