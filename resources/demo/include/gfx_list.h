/* The demo's frame display lists and microcode segments, built by plain C that calls
 * nothing of the console's, so that the host's tests build the very same lists. Every
 * address that goes into a list is a console physical address or a segment address. */
#ifndef ZANTH_DEMO_GFX_LIST_H
#define ZANTH_DEMO_GFX_LIST_H

#include "gbi.h"

/* The microcodes the lists are written for: real-size text and data segments, each a
 * name followed by a fixed pattern, so that the host identifies them by their digests. */
#define DEMO_F3DEX2_TEXT_NAME "ZANTH DEMO F3DEX2-STYLE GBI v1"
#define DEMO_F3DEX2_TEXT_SIZE 0x1390u
#define DEMO_F3DEX2_DATA_NAME "RSP Gfx ucode ZANTH DEMO F3DEX2-style 2.08"
#define DEMO_F3DEX2_DATA_SIZE 0x420u
#define DEMO_F3DEX_TEXT_NAME "ZANTH DEMO F3DEX-STYLE GBI v1"
#define DEMO_F3DEX_TEXT_SIZE 0x1430u
#define DEMO_F3DEX_DATA_NAME "RSP Gfx ucode ZANTH DEMO F3DEX-style 1.23"
#define DEMO_F3DEX_DATA_SIZE 0x800u
#define DEMO_S2DEX2_TEXT_NAME "ZANTH DEMO S2DEX2-STYLE GBI v1"
#define DEMO_S2DEX2_TEXT_SIZE 0x1790u
#define DEMO_S2DEX2_DATA_NAME "RSP Gfx ucode ZANTH DEMO S2DEX2-style 2.08"
#define DEMO_S2DEX2_DATA_SIZE 0x390u

/* The segment that names the scene block in the frame's lists. */
#define DEMO_SCENE_SEGMENT 1u
#define DEMO_FRAME_LIST_MAX 160u
#define DEMO_SUB_LIST_MAX 8u
#define DEMO_TAIL_LIST_MAX 2u
#define DEMO_TEXTURE_SIZE 16u
/* A second texture rectangle of the same texture drawn small, 8 x 8 pixels at two texels a pixel,
 * where a replacement's mip chain shows a smaller level: left of the texture rectangle's column,
 * below the growing bar's lines and right of the moving square's reach. */
#define DEMO_SMALL_RECT_X 296u
#define DEMO_SMALL_RECT_Y 200u
#define DEMO_SMALL_RECT_SIZE 8u

/* Where the frame list holds the commands that the host's display-list edits act on (the
 * game copies their words into its results after each task): the full-screen scissor one
 * pixel short of the image; the sync, two-cycle mode and sync after the colour image that
 * follows the depth clear; the top letterbox band; the inset scissor and fill; the fog
 * move word after a perspective projection; the inset scissors under the two viewports of
 * the split-screen part (half viewports in a two-player frame, the full one otherwise). */
#define DEMO_AT_SCISSOR 0u
#define DEMO_AT_CLEAR 8u
#define DEMO_AT_BAND 16u
#define DEMO_AT_INSET_SCISSOR 18u
#define DEMO_AT_INSET_FILL 21u
#define DEMO_AT_FOG 76u
#define DEMO_AT_HALF_LEFT 101u
#define DEMO_AT_HALF_RIGHT 104u
/* The game's fog value: fog from the far end of the fog scale. */
#define DEMO_FOG_VALUE 0x7D008400u
/* The marker: a fixed fill rectangle near the top right, corners inclusive, drawn right after the
 * inset fill and out of reach of the turning triangles, in RGBA5551. */
#define DEMO_MARKER_ULX 296u
#define DEMO_MARKER_ULY 8u
#define DEMO_MARKER_LRX 311u
#define DEMO_MARKER_LRY 23u
#define DEMO_MARKER_COLOR GPACK_RGBA5551(0x20, 0xE0, 0x60, 1)
/* The opcode the frame makes its extended one, unused by the F3DEX2 encoding. */
#define DEMO_EXT_OPCODE 0x64u
/* The extended part's fill rectangle, corners inclusive, and its texture-coordinate wrap
 * period in texels. */
#define DEMO_EXT_RECT_ULX 288u
#define DEMO_EXT_RECT_ULY 16u
#define DEMO_EXT_RECT_LRX 303u
#define DEMO_EXT_RECT_LRY 31u
#define DEMO_EXT_WRAP 256u
/* The menu cursor: a gold bar of DEMO_CURSOR_WIDTH x DEMO_CURSOR_HEIGHT pixels in the middle of
 * the screen, on one of DEMO_CURSOR_ROWS rows DEMO_CURSOR_STEP lines apart from DEMO_CURSOR_TOP; the
 * game moves it one row down on each A press of port 1, back to the first after the last. */
#define DEMO_CURSOR_LEFT 100u
#define DEMO_CURSOR_WIDTH 120u
#define DEMO_CURSOR_TOP 96u
#define DEMO_CURSOR_HEIGHT 10u
#define DEMO_CURSOR_STEP 12u
#define DEMO_CURSOR_ROWS 6u
#define DEMO_CURSOR_LIST_MAX 7u
/* The moving square the frame draws last: DEMO_SQUARE_SIZE units on a side under the orthographic
 * projection (a unit is a pixel, the origin the image's centre, y up), its centre at y
 * DEMO_SQUARE_Y and moved by its model matrix DEMO_SQUARE_STEP units right per frame from x
 * -DEMO_SQUARE_REACH to DEMO_SQUARE_REACH and back, in flat DEMO_SQUARE_COLOR. */
#define DEMO_SQUARE_SIZE 16
#define DEMO_SQUARE_Y (-100)
#define DEMO_SQUARE_STEP 4
#define DEMO_SQUARE_REACH 120
#define DEMO_SQUARE_COLOR 0xFF00FFFFu
/* The perspective scene: DEMO_SCENE_OBJECTS objects under a camera that cuts to its other shot every
 * DEMO_SHOT_FRAMES frames (5 seconds). */
#define DEMO_SCENE_OBJECTS 8u
#define DEMO_SHOT_FRAMES 150u
/* The overlay's meters and timer: fill rectangles, corners inclusive, on the rows DEMO_HUD_TOP to
 * DEMO_HUD_BOTTOM, each in a colour of its own (RGBA5551 of 5-bit channels). */
#define DEMO_HUD_TOP 36u
#define DEMO_HUD_BOTTOM 43u
#define DEMO_HUD_LEFT_X0 8u
#define DEMO_HUD_LEFT_X1 60u
#define DEMO_HUD_RIGHT_X0 260u
#define DEMO_HUD_RIGHT_X1 312u
#define DEMO_HUD_TIMER_X0 140u
#define DEMO_HUD_TIMER_X1 180u
#define DEMO_RGB5(r, g, b) ((u32)(r) << 11 | (u32)(g) << 6 | (u32)(b) << 1 | 1u)
#define DEMO_HUD_LEFT_COLOR DEMO_RGB5(31, 16, 0)
#define DEMO_HUD_RIGHT_COLOR DEMO_RGB5(0, 24, 31)
#define DEMO_HUD_TIMER_COLOR DEMO_RGB5(24, 31, 0)

/* What the frame's lists read besides the two matrices of the frame, in one block that
 * segment DEMO_SCENE_SEGMENT names: the viewport, the shaded and the textured vertices,
 * a 16 x 16 RGBA16 texture, the textured triangle's offset, the sub-list the frame calls
 * (the textured triangle, its matrix pushed and popped) and the tail it branches to
 * (the full sync), the menu cursor's list, the moving square's corners and the scene's object. The same every frame but for `ext_support`, the
 * word the extended commands' support check writes 1 into (the game clears it before each task),
 * and the cursor's rectangle, which the game writes before each task. */
typedef struct DemoScene {
    Mtx offset;
    Vp viewport;
    Vtx shaded[6];
    Vtx textured[3];
    u16 texture[DEMO_TEXTURE_SIZE * DEMO_TEXTURE_SIZE];
    Gfx sub_list[DEMO_SUB_LIST_MAX];
    Gfx tail[DEMO_TAIL_LIST_MAX];
    Gfx cursor[DEMO_CURSOR_LIST_MAX];
    Mtx fog_projection; /* a perspective projection (near 1, far 100) the fog follows */
    Vp halves[2];       /* the left and right half viewports of a two-player frame */
    Vtx square[4];
    Vtx object[8]; /* the scene's object: two crossed squares */
    u32 ext_support;
} __attribute__((aligned(16))) DemoScene;

/* One frame's inputs, as console physical addresses. */
typedef struct DemoFrameArgs {
    u32 scene;       /* the DemoScene */
    u32 color_image; /* the frame buffer: 320 x 240, RGBA16 */
    u32 projection;  /* the projection matrix (demo_projection) */
    u32 view;        /* the view matrix */
    u32 bar;         /* width of the bar, in pixels */
    u32 extra_list;  /* a list the frame calls before its end, 0 for none */
    u32 depth_image; /* the depth buffer: 320 x 240, 16-bit */
    u32 two_player;  /* 1: the split-screen part draws under the half viewports */
    u32 square;      /* the moving square's model matrix (demo_square_matrix) */
    u32 camera;      /* the perspective scene's matrices, a DemoCamera (demo_camera) */
} DemoFrameArgs;

/* The perspective scene's matrices of one frame: the camera's view times its perspective projection,
 * which the frame loads as its first projection, and each object's model matrix. */
typedef struct DemoCamera {
    Mtx view_projection;
    Mtx objects[DEMO_SCENE_OBJECTS];
} DemoCamera;

void demo_scene_init(DemoScene* scene);
/* Writes the cursor's list for cursor row `row` (taken modulo DEMO_CURSOR_ROWS). */
void demo_cursor_list(DemoScene* scene, u32 row);

/* Writes the frame's list (at most DEMO_FRAME_LIST_MAX commands); returns its length in
 * commands. */
u32 demo_frame_list(Gfx* list, const DemoFrameArgs* args);

/* Orthographic projection of x in [-160, 160], y in [-120, 120], z in [-10, 10]. */
void demo_projection(Mtx* m);

/* The perspective scene's matrices in frame `frame` (scene.c), and the camera cuts made up to it. */
void demo_camera(DemoCamera* camera, u32 frame);
u32 demo_camera_cuts(u32 frame);

/* The moving square's model matrix in frame `frame`. */
void demo_square_matrix(Mtx* m, u32 frame);

/* A matrix from its sixteen s15.16 elements, row by row. */
void demo_matrix(Mtx* m, const s32 fixed[16]);

/* A microcode segment of `size` bytes: `name`, a zero byte, then the fixed pattern. */
void demo_ucode_segment(u8* out, u32 size, const char* name);

#endif
