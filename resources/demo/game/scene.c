/* The perspective scene's matrices: a camera that slides along its right-hand side and, every
 * DEMO_SHOT_FRAMES frames, cuts to the other of two shots (a far jump and a turn of 45 degrees about
 * the scene's centre), and eight objects in two columns, each spinning under a model matrix of its
 * own. The shots look at the columns from either side of the same line, so both show them left and
 * right of the frame's middle. Plain C that calls nothing of the console's: the host's tests build
 * the same matrices. */
#include "gfx_list.h"

/* The shots' eyes lie DEMO_EYE_DISTANCE from the centre, turned SHOT_SIN, SHOT_COS (22.5 degrees) to
 * either side; each shot slides its camera SLIDE_STEP units right per frame. */
#define DEMO_EYE_DISTANCE 400.0f
#define SHOT_SIN 0.38268343f
#define SHOT_COS 0.92387953f
#define SLIDE_STEP 0.1f
/* A 60-degree vertical field of view on the 4:3 image, near 10 and far 1000. */
#define COT_HALF_FOV 1.7320508f
#define ASPECT (4.0f / 3.0f)
#define NEAR_PLANE 10.0f
#define FAR_PLANE 1000.0f
/* The columns' x, the objects' heights and a spin of one turn in SPIN_FRAMES frames. */
#define COLUMN_X 200.0f
#define SPIN_FRAMES 90u

static const f32 heights[DEMO_SCENE_OBJECTS / 2] = {-84.0f, -28.0f, 28.0f, 84.0f};

static s32 fixed(f32 v) {
    return (s32)(v * 65536.0f + (v < 0.0f ? -0.5f : 0.5f));
}

static void put_matrix(Mtx* m, const f32 f[16]) {
    s32 s[16];
    for (u32 i = 0; i < 16; i++) s[i] = fixed(f[i]);
    demo_matrix(m, s);
}

/* The sine of `turns` whole turns: reduced to half a turn either way, folded to a quarter and taken
 * by a short series. */
static f32 sine_turns(f32 turns) {
    const f32 pi = 3.14159265f;
    s32 whole = (s32)(turns + (turns < 0.0f ? -0.5f : 0.5f));
    f32 x = (turns - (f32)whole) * 2.0f * pi;
    if (x > pi / 2.0f) x = pi - x;
    if (x < -pi / 2.0f) x = -pi - x;
    f32 x2 = x * x;
    return x * (1.0f - x2 / 6.0f * (1.0f - x2 / 20.0f * (1.0f - x2 / 42.0f)));
}

u32 demo_camera_cuts(u32 frame) {
    return frame / DEMO_SHOT_FRAMES;
}

void demo_camera(DemoCamera* c, u32 frame) {
    /* Shot 0 looks from the right of the line through the centre, shot 1 from its left. */
    const f32 sin = demo_camera_cuts(frame) & 1u ? -SHOT_SIN : SHOT_SIN;
    const f32 slide = (f32)(frame % DEMO_SHOT_FRAMES) * SLIDE_STEP;
    const f32 forward[3] = {-sin, 0.0f, -SHOT_COS};
    const f32 right[3] = {SHOT_COS, 0.0f, -sin};
    const f32 eye[3] = {DEMO_EYE_DISTANCE * sin + slide * right[0], 0.0f,
                        DEMO_EYE_DISTANCE * SHOT_COS + slide * right[2]};
    f32 right_eye = 0.0f, forward_eye = 0.0f;
    for (u32 i = 0; i < 3; i++) {
        right_eye += right[i] * eye[i];
        forward_eye += forward[i] * eye[i];
    }
    /* The look-at view (x right, y up, z back) times the perspective projection, row vectors. */
    const f32 px = COT_HALF_FOV / ASPECT, py = COT_HALF_FOV;
    const f32 pz = (NEAR_PLANE + FAR_PLANE) / (NEAR_PLANE - FAR_PLANE);
    const f32 pw = 2.0f * NEAR_PLANE * FAR_PLANE / (NEAR_PLANE - FAR_PLANE);
    f32 vp[16] = {0};
    for (u32 i = 0; i < 3; i++) {
        const f32 up = i == 1 ? 1.0f : 0.0f;
        vp[4 * i + 0] = right[i] * px;
        vp[4 * i + 1] = up * py;
        vp[4 * i + 2] = -forward[i] * pz;
        vp[4 * i + 3] = forward[i];
    }
    vp[12] = -right_eye * px;
    vp[13] = 0.0f;
    vp[14] = forward_eye * pz + pw;
    vp[15] = -forward_eye;
    put_matrix(&c->view_projection, vp);

    for (u32 k = 0; k < DEMO_SCENE_OBJECTS; k++) {
        const f32 turns = (f32)(frame % SPIN_FRAMES) / (f32)SPIN_FRAMES + (f32)k / (f32)DEMO_SCENE_OBJECTS;
        const f32 s = sine_turns(turns), co = sine_turns(turns + 0.25f);
        f32 m[16] = {0};
        m[0] = co;
        m[2] = -s;
        m[5] = 1.0f;
        m[8] = s;
        m[10] = co;
        m[12] = k < DEMO_SCENE_OBJECTS / 2 ? -COLUMN_X : COLUMN_X;
        m[13] = heights[k % (DEMO_SCENE_OBJECTS / 2)];
        m[15] = 1.0f;
        put_matrix(&c->objects[k], m);
    }
}
