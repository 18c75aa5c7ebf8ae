// The transform scan over the demo game's own frame, built by the game's list builder compiled for the
// host: the scan follows the frame's segment, its call into the sub-list and its branch to the tail,
// and finds its projections, the perspective scene's eight objects, the view with the shaded triangles,
// the pushed offset with the textured triangle and the moving square's model matrix.
#include "gfx/ids_scan.h"
#include "tests/demo/demo_lists.h"
#include "tests/gfx/kit/hook_kit.h"

#include <gtest/gtest.h>

namespace demo_frame_scan_test {

TEST(DemoFrameScan, FollowsTheCallAndTheBranchAndFindsBothTransforms) {
    hook_kit::GuestMemory memory;
    demo_lists::FrameLayout at;
    at.f3dex_part = 0;
    const std::uint32_t count = demo_lists::put_frame(memory.rdram(), at);
    ASSERT_LE(count, DEMO_FRAME_LIST_MAX);

    zanth::ids::scan_task(memory.rdram(), at.list);
    const zanth::ids::TaskScan& scan = zanth::ids::current_scan();
    EXPECT_EQ(scan.truncated, 0);
    // The frame list up to its branch, the sub-list's and the cursor's seven commands each and the
    // tail's two.
    EXPECT_EQ(scan.commands, count + 7 + 7 + 2 - 1);

    // The scene's camera first, then the perspective projection that the fog follows, then the
    // orthographic one the frame draws with, loaded again for the square.
    ASSERT_EQ(scan.projection_count, 4);
    const std::uint32_t camera = at.camera + offsetof(DemoCamera, view_projection);
    EXPECT_EQ(scan.projections[0].matrix_address, camera);
    // Its view direction, the fourth column: the first shot looks from 22.5 degrees to the right.
    EXPECT_NEAR(scan.projections[0].matrix[3], -0.38268f, 1e-4f);
    EXPECT_NEAR(scan.projections[0].matrix[11], -0.92388f, 1e-4f);
    EXPECT_EQ(scan.projections[1].matrix_address, at.scene + offsetof(DemoScene, fog_projection));
    EXPECT_FLOAT_EQ(scan.projections[1].matrix[11], -99.0f / 64.0f);
    EXPECT_EQ(scan.projections[2].matrix_address, at.projection);
    EXPECT_EQ(scan.projections[2].matrix_params, 4 | 2);
    EXPECT_FLOAT_EQ(scan.projections[2].matrix[0], 409.0f / 65536.0f);    // 1/160 in s15.16
    EXPECT_FLOAT_EQ(scan.projections[2].matrix[5], 546.0f / 65536.0f);    // 1/120
    EXPECT_FLOAT_EQ(scan.projections[2].matrix[10], -6553.0f / 65536.0f); // -2/20
    EXPECT_FLOAT_EQ(scan.projections[2].matrix[15], 1.0f);
    EXPECT_EQ(scan.projections[3].matrix_address, at.projection);

    ASSERT_EQ(scan.modelview_commands.size(), DEMO_SCENE_OBJECTS + 3u);
    ASSERT_EQ(scan.transforms.size(), DEMO_SCENE_OBJECTS + 3u);
    // Each object under its own matrix, loaded and pushed: two crossed squares, in two columns.
    for (std::uint32_t k = 0; k < DEMO_SCENE_OBJECTS; ++k) {
        SCOPED_TRACE(k);
        const zanth::ids::Transform& object = scan.transforms[k];
        EXPECT_EQ(object.matrix_address, at.camera + offsetof(DemoCamera, objects) + sizeof(Mtx) * k);
        EXPECT_EQ(object.matrix_params, 3);
        EXPECT_EQ(object.vertices, 8u);
        EXPECT_EQ(object.triangles, 4u);
        EXPECT_EQ(object.projection_address, camera);
        EXPECT_FLOAT_EQ(object.translation[0], k < DEMO_SCENE_OBJECTS / 2 ? -200.0f : 200.0f);
    }
    const zanth::ids::Transform& view = scan.transforms[DEMO_SCENE_OBJECTS];
    EXPECT_EQ(view.matrix_address, at.view);
    EXPECT_EQ(view.matrix_params, 2);
    EXPECT_EQ(view.display_list, at.list);
    EXPECT_EQ(view.vertices, 6u);
    EXPECT_EQ(view.triangles, 3u);
    EXPECT_EQ(view.projection_address, at.projection);

    const zanth::ids::Transform& offset = scan.transforms[DEMO_SCENE_OBJECTS + 1];
    EXPECT_EQ(offset.matrix_address, at.scene + offsetof(DemoScene, offset));
    EXPECT_EQ(offset.matrix_params, 1) << "multiplied and pushed";
    EXPECT_EQ(offset.display_list, at.scene + offsetof(DemoScene, sub_list));
    EXPECT_EQ(offset.vertices, 3u);
    // Its own triangle and the split-screen part's two, drawn after it with no matrix command between.
    EXPECT_EQ(offset.triangles, 3u);
    EXPECT_FLOAT_EQ(offset.translation[0], 80.0f);
    EXPECT_FLOAT_EQ(offset.translation[1], -70.0f);
    EXPECT_FLOAT_EQ(offset.translation[2], 0.0f);

    // The square at its left end in frame 0, loaded under the orthographic projection loaded again.
    const zanth::ids::Transform& square = scan.transforms[DEMO_SCENE_OBJECTS + 2];
    EXPECT_EQ(square.matrix_address, at.square);
    EXPECT_EQ(square.matrix_params, 2);
    EXPECT_EQ(square.vertices, 4u);
    EXPECT_EQ(square.triangles, 2u);
    EXPECT_EQ(square.projection_address, at.projection);
    EXPECT_FLOAT_EQ(square.translation[0], -120.0f);
    EXPECT_FLOAT_EQ(square.translation[1], -100.0f);
}

} // namespace demo_frame_scan_test
