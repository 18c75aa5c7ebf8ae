/* The world: the view and its frustum, and the player's record with its physics step; the
 * course's items and triggers are course.c's. The view is in floats, the rest fixed-point
 * (16.16). */
#include "game.h"

#define VIEW_FRUSTUM 0x160 /* offset of the frustum in the view record */

/* The bounds the view was set up with, and the cull planes derived from them. */
typedef struct Frustum {
    f32 left, right, bottom, top, near, far;
    f32 planes[4];
} Frustum;

typedef struct View {
    u8 head[VIEW_FRUSTUM];
    Frustum frustum; /* 0x160 */
    u8 tail[0x20];
} View;

typedef struct StickControl {
    s32 x;
    s32 y;
    u32 buttons;
    u32 frame;
} StickControl;

/* The player-character record; the host reads words at these offsets. */
typedef struct Quorin {
    u8 a[0x348];
    s32 magic_points; /* 0x348 */
    s32 magic_time;   /* 0x34C */
    u8 b[0x520 - 0x350];
    u32 trick_counters[4]; /* 0x520 */
    u8 c[0x82C - 0x530];
    u32 phys_state; /* 0x82C */
    u8 d[0x964 - 0x830];
    StickControl* control; /* 0x964 */
    u8 e[0x9DC - 0x968];
    s32 rail_balance; /* 0x9DC */
    u8 f[0xA00 - 0x9E0];
} Quorin;

FIXED(gSControl) StickControl gSControl = {0, 0, 0, 0};
FIXED(gQuorin) Quorin* gQuorin = NULL;
FIXED(gPhysicsFrameTime) s32 gPhysicsFrameTime = 0x10000 / 60;
FIXED(gFarPlane) f32 gFarPlane = 3000.0f;

static Quorin player;
static View view;

/* sin(k * 90 / 16 degrees), 16.16, for k = 0 to 16. */
static const s32 quarter_sine[17] = {
    0,     6423,  12785, 19024, 25080, 30893, 36410, 41576, 46341,
    50660, 54491, 57798, 60547, 62714, 64277, 65220, 65536,
};

static s32 sine(s32 step) {
    s32 k = step & 63;
    if (k <= 16) return quarter_sine[k];
    if (k <= 32) return quarter_sine[32 - k];
    if (k <= 48) return -quarter_sine[k - 32];
    return -quarter_sine[64 - k];
}

/* The host hooks both view routines at their entry: every call stays a call. */
#define VIEW_ROUTINE __attribute__((noinline, noipa))

FIXED(View_SetFrustum) VIEW_ROUTINE void View_SetFrustum(void* v, f32 left, f32 right, f32 bottom, f32 top,
                                                          f32 near, f32 far) {
    Frustum* f = &((View*)v)->frustum;
    f->left = left;
    f->right = right;
    f->bottom = bottom;
    f->top = top;
    f->near = near;
    f->far = far;
}

/* The side planes follow the frustum's left and right, the others its bottom and top. */
FIXED(View_ComputeCullPlanes) VIEW_ROUTINE void View_ComputeCullPlanes(void* v) {
    Frustum* f = &((View*)v)->frustum;
    f->planes[0] = f->left;
    f->planes[1] = f->right;
    f->planes[2] = f->bottom;
    f->planes[3] = f->top;
}

static u32 float_bits(f32 value) {
    union {
        f32 f;
        u32 u;
    } bits;
    bits.f = value;
    return bits.u;
}

/* Row 0 of the matrix times the vector, 16.16. */
FIXED(Cop2_MacReadback) s32 Cop2_MacReadback(const s32* m, const s32* v) {
    s64 sum = 0;
    for (u32 i = 0; i < 4; i++) sum += (s64)m[i] * v[i];
    return (s32)(sum >> 16);
}

/* A rotation about the z axis by step * 90 / 16 degrees, 16.16. */
FIXED(Cop2_RotLoad) void Cop2_RotLoad(s32* m, s32 step) {
    s32 s = sine(step);
    s32 c = sine(step + 16);
    for (u32 i = 0; i < 16; i++) m[i] = 0;
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = 0x10000;
    m[15] = 0x10000;
}

void world_frame(u32 frame) {
    if (frame == 0) {
        gQuorin = &player;
        player.control = &gSControl;
    }
    gSControl.x = g_pads[0].stick_x;
    gSControl.y = g_pads[0].stick_y;
    gSControl.buttons = g_pads[0].button;
    gSControl.frame = frame;

    View_SetFrustum(&view, -1000.0f, 1000.0f, -750.0f, 750.0f, 10.0f, gFarPlane);
    View_ComputeCullPlanes(&view);
    DemoResults* results = demo_results();
    results->view_far = float_bits(view.frustum.far);
    results->cull_left = float_bits(view.frustum.planes[0]);
    results->cull_right = float_bits(view.frustum.planes[1]);
    course_frame(frame, view.frustum.far);

    /* The player's physics step, between the places where a host may step in. */
    Phys_StepBeginHook();
    const void* item = course_find(3);
    s32 rot[16];
    Cop2_RotLoad(rot, (s32)frame);
    s32 pos[4] = {item ? (s32)course_item_x(item) << 16 : 0, 0, 0, 0x10000};
    player.rail_balance = Cop2_MacReadback(rot, pos);
    player.magic_time += gPhysicsFrameTime;
    player.phys_state = frame & 3;
    Phys_StepEndHook();
}
