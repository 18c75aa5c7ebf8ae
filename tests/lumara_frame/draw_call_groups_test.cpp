// Grouping projections by camera: a table of workloads and the groups they give, the lights the
// perspective projections receive, and a repeated workload grouped again.
#include "lumara/frame/draw_call_groups.h"

#include "tests/support/synthetic_workload.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace draw_call_groups_test {

using Lumara::DrawCallGroupSet;
using Lumara::Matrix4;
using Lumara::ProjectionEntry;
using Lumara::ProjectionGroup;
using Lumara::Workload;
using lumara_testing::matrixWith;
using lumara_testing::SyntheticWorkload;

constexpr uint32_t perspective = Lumara::Projection::Perspective;
constexpr uint32_t orthographic = Lumara::Projection::Orthographic;
constexpr uint32_t rectangle = Lumara::Projection::Rectangle;
constexpr uint32_t triangle = Lumara::Projection::Triangle;

using Groups = std::vector<std::vector<ProjectionEntry>>;

// One workload set-up and the groups it must give. slots lists the workloads to group, in the
// order they are visited; fill may write to each of the four. An expected entry reads {slot, pair,
// projection}, so {2, 0, 1} is the second projection of the first pair in slot 2.
struct GroupingCase {
    const char* name;
    std::vector<uint32_t> slots;
    std::function<void(std::array<Workload, 4>&)> fill;
    Groups perspectiveGroups;
    Groups orthographicGroups;
};

// Reduces each group to its entries, keeping the order of groups and members, so that a case can
// be compared with == and a wrong order fails.
Groups entriesOf(const std::vector<ProjectionGroup>& groups) {
    Groups result;
    for (const ProjectionGroup& group : groups) result.push_back(group.entries);
    return result;
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();

const std::vector<GroupingCase> groupingCases = {
    {"rectangles and RDP triangles give no groups",
     {0},
     [](auto& w) { SyntheticWorkload(w[0]).pair(0x100000).projection(rectangle).projection(triangle); },
     {},
     {}},
    {"equal matrices in pairs of different colour images stay apart",
     {0},
     [](auto& w) {
         // The matrices are equal and the colour addresses are not, so the address alone has to
         // keep the two apart.
         SyntheticWorkload(w[0])
             .pair(0x100000)
             .projection(perspective)
             .pair(0x140000)
             .projection(perspective);
     },
     {{{0, 0, 0}}, {{0, 1, 0}}},
     {}},
    {"a pair that never uses depth is compatible whatever its depth address",
     {0},
     [](auto& w) {
         // The false marks the second pair as not using depth, so its differing depth address
         // 0x280000 is ignored. The next case has the same addresses with depth in use on both
         // sides, and there they split the group.
         SyntheticWorkload(w[0])
             .pair(0x100000, 0x200000)
             .projection(perspective)
             .pair(0x100000, 0x280000, false)
             .projection(perspective);
     },
     {{{0, 0, 0}, {0, 1, 0}}},
     {}},
    {"two pairs that use depth need the same depth image",
     {0},
     [](auto& w) {
         SyntheticWorkload(w[0])
             .pair(0x100000, 0x200000)
             .projection(perspective)
             .pair(0x100000, 0x280000)
             .projection(perspective);
     },
     {{{0, 0, 0}}, {{0, 1, 0}}},
     {}},
    {"the group's first entry decides, not its other members",
     {0},
     [](auto& w) {
         // The second and third matrices lie 1.8e-6 apart, yet both join because each is within
         // 0.9e-6 of the first. The fourth is 1.1e-6 from the second but 2e-6 from the first, and
         // that opens a new group.
         SyntheticWorkload(w[0])
             .pair(0x100000)
             .projection(perspective, matrixWith(3, 0.0f))
             .projection(perspective, matrixWith(3, 0.9e-6f))
             .projection(perspective, matrixWith(3, -0.9e-6f))
             .projection(perspective, matrixWith(3, 2e-6f));
     },
     {{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {{0, 0, 3}}},
     {}},
    {"projection matrices are compared as well",
     {0},
     [](auto& w) {
         // The view matrices are both the identity; only the projection matrix, given as the third
         // argument, differs.
         SyntheticWorkload(w[0])
             .pair(0x100000)
             .projection(perspective)
             .projection(perspective, Matrix4::identity(), matrixWith(14, 1.0f));
     },
     {{{0, 0, 0}}, {{0, 0, 1}}},
     {}},
    {"a difference that is not a number fits the group",
     {0},
     [](auto& w) {
         // Comparisons with NaN are false, so a test that rejects on "difference greater than the
         // tolerance" lets this one in. Turning it round to accept on "less or equal" would change
         // the result.
         SyntheticWorkload(w[0])
             .pair(0x100000)
             .projection(perspective)
             .projection(perspective, matrixWith(5, notANumber));
     },
     {{{0, 0, 0}, {0, 0, 1}}},
     {}},
    {"groups follow the first appearance by slot, pair and projection",
     {2, 1},
     [](auto& w) {
         // Slot 2 is visited first, so its projections set the group order although slot 1 is
         // filled first here. Slot 1 lists its two cameras the other way round: its projection 0
         // joins the second perspective group and its projection 1 the first.
         SyntheticWorkload(w[1])
             .pair(0x100000)
             .projection(perspective, matrixWith(3, 1.0f))
             .projection(perspective);
         SyntheticWorkload(w[2])
             .pair(0x100000)
             .projection(orthographic)
             .projection(perspective)
             .pair(0x100000)
             .projection(perspective, matrixWith(3, 1.0f))
             .projection(orthographic, matrixWith(3, 1.0f));
     },
     {{{2, 0, 1}, {1, 0, 1}}, {{2, 1, 0}, {1, 0, 0}}},
     {{{2, 0, 0}}, {{2, 1, 1}}}},
};

class DrawCallGrouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(DrawCallGrouping, GivesTheExpectedGroups) {
    const GroupingCase& groupingCase = GetParam();
    auto workloads = std::make_unique<std::array<Workload, 4>>();
    groupingCase.fill(*workloads);
    DrawCallGroupSet set;
    // Set beforehand so that the check below proves that grouping clears it.
    set.matched = true;
    set.groupDrawCalls(workloads->data(), groupingCase.slots.data(),
                       static_cast<uint32_t>(groupingCase.slots.size()));

    EXPECT_EQ(entriesOf(set.perspectiveGroups), groupingCase.perspectiveGroups);
    EXPECT_EQ(entriesOf(set.orthographicGroups), groupingCase.orthographicGroups);
    EXPECT_EQ(set.workloadSlots, groupingCase.slots);
    EXPECT_FALSE(set.matched);
    // One record for each of the four workloads, however few slots were grouped, so that a record
    // can be looked up by slot number.
    ASSERT_EQ(set.workloadRecords.size(), 4u);
    for (const Lumara::WorkloadInterpolation& record : set.workloadRecords) EXPECT_FALSE(record.valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawCallGrouping, testing::ValuesIn(groupingCases),
                         [](const testing::TestParamInfo<GroupingCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so spaces and punctuation are dropped. The results must stay
                             // unique: two cases whose names differ in punctuation alone would
                             // clash.
                             std::string name;
                             for (const char* c = param.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

TEST(DrawCallGroupLights, PerspectiveProjectionsGetTheWorkloadsLightsOnceHoweverOftenItIsGrouped) {
    auto workloads = std::make_unique<std::array<Workload, 4>>();
    SyntheticWorkload(workloads->at(0))
        .pair(0x100000)
        .projection(perspective)
        .projection(orthographic)
        .projection(perspective, matrixWith(3, 1.0f))
        .light(0.25f)
        .light(0.75f);
    Lumara::FramebufferPair& pair = workloads->at(0).framebufferPairs[0];
    // Gives projection 0 one light of its own before grouping. With the workload's two it must
    // hold 3 after each of the ten groupings, not 5 after the second.
    pair.projections[0].addLight(Lumara::LightRecord{}); // picked at the full sync

    DrawCallGroupSet set;
    const uint32_t slot = 0;
    for (int repeat = 0; repeat < 10; ++repeat) {
        // Spoils the setting on each round, so the check below shows that every grouping puts the
        // preset value back.
        set.sceneSettings.tonemapExposure = 9.0f;
        set.groupDrawCalls(workloads->data(), &slot, 1);
        ASSERT_EQ(pair.projections[0].lightCount, 3u) << "grouping " << repeat;
        // Its own light stays at index 0 and the workload's follow in order, so index 2 is the one
        // added with 0.75.
        EXPECT_EQ(pair.projections[0].lights[2].diffuseColor[0], 0.75f);
        EXPECT_EQ(pair.projections[1].lightCount, 0u);
        EXPECT_EQ(pair.projections[2].lightCount, 2u);
        EXPECT_EQ(set.perspectiveGroups.size(), 2u);
        EXPECT_EQ(set.sceneSettings.tonemapExposure, Lumara::PresetScene().tonemapExposure);
    }

    // A new frame in the slot starts from its own lights again.
    workloads->at(0).reset(1);
    // The slot now has one light and a projection with none of its own; counts kept from the
    // earlier frame would give something other than 1.
    SyntheticWorkload(workloads->at(0)).pair(0x100000).projection(perspective).light(1.0f);
    set.groupDrawCalls(workloads->data(), &slot, 1);
    EXPECT_EQ(workloads->at(0).framebufferPairs[0].projections[0].lightCount, 1u);
}

} // namespace draw_call_groups_test
