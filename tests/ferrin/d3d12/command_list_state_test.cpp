// What a command list records because of what it remembers: topology and stencil reference only on
// a change, a multisampled depth target's sample positions around the commands that touch it, and
// the order of a barrier call's own and batched barriers.
#include "ferrin/d3d12/command_list_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace command_list_state_test {

using ferrin::D3D12BarrierSampleInfo;
using ferrin::D3D12CommandListState;
using ferrin::D3D12ListCommand;
using Kind = ferrin::D3D12ListCommandKind;

// Drives the remembered state of a command list without a real one: each call appends the commands
// it would record to a vector, and the tests compare that vector with the expected sequence. What
// matters is the history of calls on one state object, since the same draw records something or
// nothing depending on what came before. A new framebuffer makes the depth target's sample
// positions be looked at again, and the end of the list removes them. These constants are the two
// topologies and the number that stands for the depth target.
constexpr std::uint32_t triangle_list = 4, line_list = 2, depth = 7;

TEST(D3D12CommandListState, DrawsSetTopologyAndStencilReferenceOnlyWhenTheyChange) {
    D3D12CommandListState state;
    // The draws share one state and must stay in this order. The first records no stencil
    // reference because a new state already assumes 0; the last changes both values, with the
    // topology recorded first.
    const struct {
        std::uint32_t topology;
        std::uint32_t stencil;
        std::vector<D3D12ListCommand> recorded;
    } draws[] = {
        {triangle_list, 0, {{Kind::SET_TOPOLOGY, triangle_list, {}}}},
        {triangle_list, 0, {}},
        {triangle_list, 3, {{Kind::SET_STENCIL_REF, 3, {}}}},
        {line_list, 3, {{Kind::SET_TOPOLOGY, line_list, {}}}},
        {triangle_list, 0, {{Kind::SET_TOPOLOGY, triangle_list, {}}, {Kind::SET_STENCIL_REF, 0, {}}}},
    };
    for (const auto& draw : draws) {
        // The output is emptied for each draw while the state lives on, so only newly recorded
        // commands are compared.
        std::vector<D3D12ListCommand> out;
        state.prepareDraw(draw.topology, draw.stencil, false, 0, false, out);
        EXPECT_EQ(out, draw.recorded) << draw.topology << " " << draw.stencil;
    }
    std::vector<D3D12ListCommand> out;
    // With no sample positions set, ending the list has nothing to undo and records nothing.
    state.end(out);
    EXPECT_TRUE(out.empty());
    // The topology is the one the last draw used, so it is recorded again only because the end
    // made the state forget it.
    state.prepareDraw(triangle_list, 0, false, 0, false, out);
    EXPECT_EQ(out, (std::vector<D3D12ListCommand>{{Kind::SET_TOPOLOGY, triangle_list, {}}}))
        << "the end forgets the topology";
}

TEST(D3D12CommandListState, AFramebuffersDepthPositionsApplyOncePerFramebufferAndGoAtTheEnd) {
    D3D12CommandListState state;
    std::vector<D3D12ListCommand> out;
    state.setFramebuffer();
    // The clear touches the depth target first and sets the positions, so the two draws after it
    // do not set them again.
    state.prepareTarget(true, depth, true, out); // a clear
    state.prepareDraw(triangle_list, 0, true, depth, true, out);
    state.prepareDraw(triangle_list, 0, true, depth, true, out);
    EXPECT_EQ(out, (std::vector<D3D12ListCommand>{{Kind::SET_SAMPLE_POSITIONS, depth, {}},
                                                  {Kind::SET_TOPOLOGY, triangle_list, {}}}));
    out.clear();
    state.setFramebuffer(); // a framebuffer without programmable locations
    // Positions set for target 7 would still apply to target 9, which has none of its own, so they
    // are removed before the draw. The topology is remembered across framebuffers and is not
    // recorded again.
    state.prepareDraw(triangle_list, 0, true, 9, false, out);
    EXPECT_EQ(out, (std::vector<D3D12ListCommand>{{Kind::REMOVE_SAMPLE_POSITIONS, 0, {}}}));
    EXPECT_FALSE(state.customSamplePositionsSet());
    out.clear();
    state.setFramebuffer();
    state.prepareDraw(triangle_list, 0, false, 0, false, out);
    EXPECT_TRUE(out.empty()) << "no positions to remove twice";
    EXPECT_TRUE(state.targetSamplePositionsSet()) << "also without a depth attachment";
    state.setFramebuffer();
    state.prepareDraw(triangle_list, 0, true, depth, true, out);
    // The end takes off positions that are still set and clears the mark for the target, so
    // neither carries over into the next recording.
    state.end(out);
    EXPECT_EQ(out, (std::vector<D3D12ListCommand>{{Kind::SET_SAMPLE_POSITIONS, depth, {}},
                                                  {Kind::REMOVE_SAMPLE_POSITIONS, 0, {}}}));
    EXPECT_FALSE(state.targetSamplePositionsSet());
}

TEST(D3D12CommandListState, ProgrammableDepthBarriersGoAloneBetweenTheirPositionsAndTheRestTogetherAfter) {
    // Apart from their target numbers, unchanged_depth, single_sample_depth and fixed_locations
    // each differ from programmable in a single field. Each therefore shows that one missing
    // condition is enough to keep a barrier from being bracketed by sample positions.
    const D3D12BarrierSampleInfo buffer{true, 0, false, 1, false};
    const D3D12BarrierSampleInfo unchanged_depth{false, 3, true, 4, true};
    const D3D12BarrierSampleInfo programmable{true, depth, true, 4, true};
    const D3D12BarrierSampleInfo single_sample_depth{true, 8, true, 1, true};
    const D3D12BarrierSampleInfo fixed_locations{true, 9, true, 4, false};
    // The numbers in a recorded barrier or batch are places in infos. In the first call the
    // unchanged entry, number 3, is left out of the batch; in the second, number 1 goes alone and
    // the batch keeps 0 and 2. A batch that would be empty is not recorded.
    const struct {
        const char* name;
        std::vector<D3D12BarrierSampleInfo> infos;
        std::vector<D3D12ListCommand> recorded;
    } calls[] = {
        {"ordinary barriers",
         {buffer, single_sample_depth, fixed_locations, unchanged_depth},
         {{Kind::BARRIER_BATCH, 0, {0, 1, 2}}}},
        {"programmable depth between others",
         {buffer, programmable, fixed_locations},
         {{Kind::SET_SAMPLE_POSITIONS, depth, {}},
          {Kind::BARRIER, 1, {}},
          {Kind::REMOVE_SAMPLE_POSITIONS, 0, {}},
          {Kind::BARRIER_BATCH, 0, {0, 2}}}},
        {"only programmable depth",
         {programmable},
         {{Kind::SET_SAMPLE_POSITIONS, depth, {}},
          {Kind::BARRIER, 0, {}},
          {Kind::REMOVE_SAMPLE_POSITIONS, 0, {}}}},
        {"nothing recorded", {unchanged_depth}, {}},
    };
    for (const auto& call : calls) {
        D3D12CommandListState state;
        std::vector<D3D12ListCommand> out;
        state.barriers(call.infos, out);
        EXPECT_EQ(out, call.recorded) << call.name;
        // Positions set for a barrier last only for that barrier, so no later command inherits
        // them.
        EXPECT_FALSE(state.customSamplePositionsSet()) << call.name;
    }
}

} // namespace command_list_state_test
