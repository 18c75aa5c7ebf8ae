// Vertex modifications on lavapipe: word pairs that move a screen position (two signed 14.2 halves) or
// set its depth (16.16), and pairs past the count or naming a vertex past the positions that change
// nothing.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ferrin_test {
namespace rsp_modify_vulkan_test {

class RspModifyTest : public ComputePassTest {};

TEST_F(RspModifyTest, WordPairsMoveOrDeepenTheirVertex) {
    const std::uint32_t words[] = {
        1u << 1, 0xFFFC0010u,     // vertex 1: x = -4 / 4, y = 16 / 4
        2u << 1 | 1, 0x00018000u, // vertex 2: z = 0x18000 / 65,536
        3u << 1, 0x7FFF8000u,     // vertex 3: x = 32,767 / 4, y = -32,768 / 4
        0u << 1 | 1, 0x00010000u, // past the count: vertex 0 keeps its depth
    };
    float positions[4 * 4];
    for (float& p : positions) p = 9.0f;
    auto modifications = filledBuffer(*device_, words, sizeof(words), ferrin::RenderBufferFlag::FORMATTED);
    auto view = modifications->createBufferFormattedView(ferrin::RenderFormat::R32_UINT);
    auto screen = filledBuffer(*device_, positions, sizeof(positions),
                               ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::UNORDERED_ACCESS);
    Lumara::RSPModifyDescriptorSet set(device_.get());
    set.get()->setBuffer(set.srcModifyPos, modifications.get(), 0, nullptr, view.get());
    set.get()->setBuffer(set.screenPos, screen.get(), 0, nullptr, nullptr);
    const Lumara::RSPModifyCB cb{3};
    bindCompute(library_->rspModify, &cb, sizeof(cb));
    list_->setComputeDescriptorSet(set.get(), 0);
    list_->dispatch(1, 1, 1);
    const ferrin::RenderBufferBarrier host{screen.get(), ferrin::RenderBufferAccess::READ};
    list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
    run();

    const std::vector<std::uint8_t> bytes = bufferBytes(*screen, sizeof(positions));
    float result[4 * 4];
    std::memcpy(result, bytes.data(), sizeof(result));
    const float expected[4 * 4] = {9.0f, 9.0f,  9.0f, 9.0f, -1.0f,    4.0f,     9.0f, 9.0f,
                                   9.0f, 9.0f,  1.5f, 9.0f, 8191.75f, -8192.0f, 9.0f, 9.0f};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(result[i], expected[i]) << "vertex " << i / 4 << " component " << i % 4;
}

TEST_F(RspModifyTest, PairsNamingAVertexPastThePositionsChangeNothing) {
    const std::uint32_t words[] = {
        1u << 1 | 1, 0x00018000u,     // vertex 1: z = 0x18000 / 65,536
        2u << 1, 0x00040004u,         // there are two positions only
        1000000u << 1 | 1, 0x10000u,  // nor far past them
    };
    float positions[2 * 4];
    for (float& p : positions) p = 9.0f;
    // The positions are the first 32 bytes of a buffer whose other bytes must stay as they are.
    float buffer[4 * 4];
    for (float& p : buffer) p = 9.0f;
    auto modifications = filledBuffer(*device_, words, sizeof(words), ferrin::RenderBufferFlag::FORMATTED);
    auto view = modifications->createBufferFormattedView(ferrin::RenderFormat::R32_UINT);
    auto screen = filledBuffer(*device_, buffer, sizeof(buffer),
                               ferrin::RenderBufferFlag::STORAGE | ferrin::RenderBufferFlag::UNORDERED_ACCESS);
    Lumara::RSPModifyDescriptorSet set(device_.get());
    set.get()->setBuffer(set.srcModifyPos, modifications.get(), 0, nullptr, view.get());
    set.get()->setBuffer(set.screenPos, screen.get(), sizeof(positions), nullptr, nullptr);
    const Lumara::RSPModifyCB cb{3};
    bindCompute(library_->rspModify, &cb, sizeof(cb));
    list_->setComputeDescriptorSet(set.get(), 0);
    list_->dispatch(1, 1, 1);
    const ferrin::RenderBufferBarrier host{screen.get(), ferrin::RenderBufferAccess::READ};
    list_->barriers(ferrin::RenderBarrierStage::COPY, &host, 1, nullptr, 0);
    run();

    const std::vector<std::uint8_t> bytes = bufferBytes(*screen, sizeof(buffer));
    float result[4 * 4];
    std::memcpy(result, bytes.data(), sizeof(result));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(result[i], i == 6 ? 1.5f : 9.0f) << "float " << i;
}

} // namespace rsp_modify_vulkan_test
} // namespace ferrin_test
