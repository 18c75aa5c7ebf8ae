// The vertex depth test on lavapipe: a vertex at or behind the background depth under it collapses
// its faces onto itself; one in front copies its faces' indices through.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/raster_descriptor_sets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ferrin_test {
namespace rsp_vertex_test_z_vulkan_test {

using ferrin::RenderFormat;

class RspVertexTestZTest : public ComputePassTest {};

TEST_F(RspVertexTestZTest, HiddenVerticesCollapseTheirFaces) {
    // Background depth, 4 x 2; screen positions are scaled by 2 to reach its texels.
    const float background[8] = {0.8f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.5f, 0.4f};
    const float positions[3 * 4] = {
        1.75f, 0.75f, 0.9f, 1.0f, // texel (3, 1), depth 0.4 in front of it: hidden
        0.25f, 0.25f, 0.3f, 1.0f, // texel (0, 0), depth 0.8 behind it: visible
        1.0f,  0.5f,  0.5f, 1.0f, // texel (2, 1), depth 0.5 equal to it: hidden
    };
    const std::uint32_t sourceFaces[6] = {10, 11, 12, 13, 14, 15};
    struct Case {
        std::uint32_t vertex;
        std::array<std::uint32_t, 6> faces; // after writing 3 indices from 2
    };
    const Case cases[] = {{0, {99, 99, 0, 0, 0, 99}}, {1, {99, 99, 11, 12, 13, 99}}, {2, {99, 99, 2, 2, 2, 99}}};

    auto depth = uploadedTexture(4, 2, RenderFormat::R32_FLOAT, background, sizeof(background));
    const std::uint32_t storage = ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::UNORDERED_ACCESS;
    auto screen = filledBuffer(*device_, positions, sizeof(positions), storage);
    auto source = filledBuffer(*device_, sourceFaces, sizeof(sourceFaces), storage);
    Lumara::FramebufferPairDescriptorSet pair(device_.get());
    pair.get()->setTexture(pair.gBackgroundDepth, depth.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
    for (const Case& c : cases) {
        const std::array<std::uint32_t, 6> untouched = {99, 99, 99, 99, 99, 99};
        auto destination = filledBuffer(*device_, untouched.data(), sizeof(untouched), storage);
        Lumara::PairBufferDescriptorSet buffers(device_.get());
        buffers.get()->setBuffer(buffers.screenPos, screen.get(), 0, nullptr, nullptr);
        buffers.get()->setBuffer(buffers.srcFaceIndices, source.get(), 0, nullptr, nullptr);
        buffers.get()->setBuffer(buffers.dstFaceIndices, destination.get(), 0, nullptr, nullptr);
        const Lumara::RSPVertexTestZCB cb{{2.0f, 2.0f}, c.vertex, 1, 2, 3};
        bindCompute(library_->rspVertexTestZ, &cb, sizeof(cb));
        list_->setComputeDescriptorSet(buffers.get(), 0);
        list_->setComputeDescriptorSet(pair.get(), 1);
        list_->dispatch(1, 1, 1);
        const ferrin::RenderBufferBarrier host{destination.get(), ferrin::RenderBufferAccess::READ};
        list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
        run();
        const std::vector<std::uint8_t> bytes = bufferBytes(*destination, sizeof(untouched));
        std::array<std::uint32_t, 6> faces;
        std::memcpy(faces.data(), bytes.data(), sizeof(faces));
        EXPECT_EQ(faces, c.faces) << "vertex " << c.vertex;
    }
}

} // namespace rsp_vertex_test_z_vulkan_test
} // namespace ferrin_test
