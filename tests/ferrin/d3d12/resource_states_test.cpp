// Barriers: the states buffers and textures move to, and what a command list records for them.
#include "ferrin/d3d12/d3d12_values.h"
#include "ferrin/d3d12/resource_states.h"

#include <gtest/gtest.h>

namespace resource_states_test {

namespace Stage = ferrin::RenderBarrierStage;
namespace Access = ferrin::RenderBufferAccess;
namespace Buffer = ferrin::RenderBufferFlag;
namespace State = ferrin::D3D12ResourceState;

// The state is chosen by rules tried in order, so several rows exist to fix which rule wins when
// more than one could apply.
TEST(D3D12ResourceStates, BufferStatesByStagesAccessAndFlags) {
    struct Case {
        const char* what;
        std::uint32_t stages, access, flags, state;
    };
    const std::uint32_t readWrite = Access::READ | Access::WRITE;
    // Acceleration structures come before everything, even a copy write. The copy states need COPY
    // as the only stage and either read or write, not both: read-write falls through to
    // UNORDERED_ACCESS if the buffer allows it, otherwise to COMMON. Reads by graphics and compute
    // together give both shader-read states even for a vertex buffer, so that rule precedes the
    // vertex one. For graphics alone, a buffer with VERTEX and INDEX takes the vertex state, and
    // one with none of the vertex, constant or index flags becomes a pixel shader resource.
    const Case cases[] = {
        {"acceleration structure first", Stage::COPY, Access::WRITE, Buffer::ACCELERATION_STRUCTURE,
         State::RAYTRACING_ACCELERATION_STRUCTURE},
        {"copy write", Stage::COPY, Access::WRITE, Buffer::UNORDERED_ACCESS, State::COPY_DEST},
        {"copy read", Stage::COPY, Access::READ, Buffer::NONE, State::COPY_SOURCE},
        {"copy read-write, UAV buffer", Stage::COPY, readWrite, Buffer::UNORDERED_ACCESS,
         State::UNORDERED_ACCESS},
        {"copy read-write, plain buffer", Stage::COPY, readWrite, Buffer::VERTEX, State::COMMON},
        {"copy with compute", Stage::COPY | Stage::COMPUTE, Access::WRITE, Buffer::NONE, State::COMMON},
        {"compute write to UAV", Stage::COMPUTE, Access::WRITE, Buffer::UNORDERED_ACCESS,
         State::UNORDERED_ACCESS},
        {"compute write to STORAGE alone", Stage::COMPUTE, Access::WRITE, Buffer::STORAGE, State::COMMON},
        {"graphics and compute read", Stage::GRAPHICS | Stage::COMPUTE, Access::READ, Buffer::VERTEX,
         State::NON_PIXEL_SHADER_RESOURCE | State::PIXEL_SHADER_RESOURCE},
        {"graphics read of vertices", Stage::GRAPHICS, Access::READ, Buffer::VERTEX | Buffer::INDEX,
         State::VERTEX_AND_CONSTANT_BUFFER},
        {"graphics read of constants", Stage::GRAPHICS, Access::READ, Buffer::CONSTANT,
         State::VERTEX_AND_CONSTANT_BUFFER},
        {"graphics read of indices", Stage::GRAPHICS, Access::READ, Buffer::INDEX, State::INDEX_BUFFER},
        {"graphics read of anything else", Stage::GRAPHICS, Access::READ, Buffer::FORMATTED,
         State::PIXEL_SHADER_RESOURCE},
        {"compute read", Stage::COMPUTE, Access::READ, Buffer::FORMATTED, State::COMMON},
        {"no access", Stage::GRAPHICS, Access::NONE, Buffer::VERTEX, State::COMMON},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ferrin::bufferBarrierState(c.stages, c.access, c.flags), c.state) << c.what;
    }
}

// The layout picks the state; stages matter only for SHADER_READ and texture flags only for
// GENERAL among these rows.
TEST(D3D12ResourceStates, TextureStatesByLayout) {
    using L = ferrin::RenderTextureLayout;
    namespace Texture = ferrin::RenderTextureFlag;
    struct Case {
        L layout;
        std::uint32_t stages, flags, state;
    };
    // 0xC0 is the pixel and non-pixel shader-read states combined. SHADER_READ narrows to one of
    // them only when graphics or compute stands alone; the COPY stage by itself gets both.
    // DEPTH_READ is 0xC0 plus 0x20, so a depth texture can be tested against and sampled at once.
    // PRESENT shares COMMON because D3D12 gives both the value 0.
    const Case cases[] = {
        {L::GENERAL, Stage::COMPUTE, Texture::UNORDERED_ACCESS, State::UNORDERED_ACCESS},
        {L::GENERAL, Stage::COMPUTE, Texture::STORAGE, State::COMMON},
        {L::SHADER_READ, Stage::GRAPHICS, 0, State::PIXEL_SHADER_RESOURCE},
        {L::SHADER_READ, Stage::COMPUTE, 0, State::NON_PIXEL_SHADER_RESOURCE},
        {L::SHADER_READ, Stage::GRAPHICS | Stage::COMPUTE, 0, 0xC0},
        {L::SHADER_READ, Stage::COPY, 0, 0xC0},
        {L::COLOR_WRITE, Stage::GRAPHICS, 0, State::RENDER_TARGET},
        {L::DEPTH_WRITE, Stage::GRAPHICS, 0, State::DEPTH_WRITE},
        {L::DEPTH_READ, Stage::GRAPHICS, 0, 0xE0},
        {L::COPY_SOURCE, Stage::COPY, 0, State::COPY_SOURCE},
        {L::COPY_DEST, Stage::COPY, 0, State::COPY_DEST},
        {L::RESOLVE_SOURCE, Stage::COPY, 0, State::RESOLVE_SOURCE},
        {L::RESOLVE_DEST, Stage::COPY, 0, State::RESOLVE_DEST},
        {L::PRESENT, Stage::GRAPHICS, 0, State::COMMON},
        {L::UNKNOWN, Stage::GRAPHICS, 0, State::COMMON},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ferrin::textureBarrierState(c.layout, c.stages, c.flags), c.state)
            << static_cast<int>(c.layout) << " " << c.stages;
    }
}

// The calls share one state variable, which trackResourceState updates through its argument, so
// each check depends on the calls before it and they can't be reordered.
TEST(D3D12ResourceStates, TransitionsUavBarriersAndCopyQueues) {
    using K = ferrin::D3D12BarrierKind;
    std::uint32_t state = State::COMMON;
    ferrin::D3D12BarrierRecord record =
        ferrin::trackResourceState(state, State::UNORDERED_ACCESS, true, false);
    // The record keeps the old state although the variable already holds the new one; D3D12 needs
    // both ends of a transition.
    EXPECT_EQ(record.kind, K::TRANSITION);
    EXPECT_EQ(record.stateBefore, State::COMMON);
    EXPECT_EQ(record.stateAfter, State::UNORDERED_ACCESS);
    EXPECT_EQ(state, State::UNORDERED_ACCESS);
    // The same state again: a UAV barrier where unordered access is allowed, else nothing.
    EXPECT_EQ(ferrin::trackResourceState(state, State::UNORDERED_ACCESS, true, false).kind, K::UAV);
    // Unordered access is refused by the third argument, so the state alone doesn't cause a UAV
    // barrier.
    EXPECT_EQ(ferrin::trackResourceState(state, State::UNORDERED_ACCESS, false, false).kind, K::NONE);
    // A copy queue records nothing, but the next barrier elsewhere starts from the new state.
    EXPECT_EQ(ferrin::trackResourceState(state, State::COPY_DEST, true, true).kind, K::NONE);
    // The state moves on even though nothing was recorded; otherwise the next transition would
    // name UNORDERED_ACCESS as its starting point.
    EXPECT_EQ(state, State::COPY_DEST);
    record = ferrin::trackResourceState(state, State::PIXEL_SHADER_RESOURCE, false, false);
    EXPECT_EQ(record.kind, K::TRANSITION);
    EXPECT_EQ(record.stateBefore, State::COPY_DEST);

    // An acceleration structure counts as allowing unordered access without carrying that flag,
    // while STORAGE alone doesn't, for buffers and textures alike. This agrees with the resource
    // flags that the descriptions give such buffers.
    EXPECT_TRUE(ferrin::bufferAllowsUnorderedAccess(Buffer::ACCELERATION_STRUCTURE));
    EXPECT_TRUE(ferrin::bufferAllowsUnorderedAccess(Buffer::UNORDERED_ACCESS | Buffer::VERTEX));
    EXPECT_FALSE(ferrin::bufferAllowsUnorderedAccess(Buffer::STORAGE));
    EXPECT_TRUE(ferrin::textureAllowsUnorderedAccess(ferrin::RenderTextureFlag::UNORDERED_ACCESS));
    EXPECT_FALSE(ferrin::textureAllowsUnorderedAccess(ferrin::RenderTextureFlag::STORAGE));
}

} // namespace resource_states_test
