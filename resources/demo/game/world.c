/* The world: the view and its frustum, the items and their meshes, the trigger
 * commands and the player's record. The view is in floats, the rest fixed-point
 * (16.16). */
#include "game.h"

#define ITEMS 16
#define MESH_QUEUE 32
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

typedef struct Item {
    u32 id;
    s32 x, z;
    u32 mesh;
    u32 visible;
    u32 pad[3];
} Item; /* 32 bytes */

/* The queue's counts lie where the host's draw-distance budget reads them. */
typedef struct MeshQueue {
    u32 meshes[MESH_QUEUE];
    u8 pad0[6284 - 4 * MESH_QUEUE];
    u32 count; /* 6284 */
    u8 pad1[7320 - 6288];
    u32 blend_count; /* 7320: the queue's translucent meshes */
} MeshQueue;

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
FIXED(gMeshQueue) MeshQueue gMeshQueue;
FIXED(gWorldItems) Item gWorldItems[ITEMS];
FIXED(gTrgNodes) const u8* gTrgNodes = NULL;
FIXED(gTrgNodeCount) s32 gTrgNodeCount = 0;

static Quorin player;
static View view;
/* Trigger commands: opcode, then operands; see Trig_SkipCommand for the lengths. */
static const u8 triggers[] = {1, 7, 2, 1, 2, 3, 4, 0, 0, 0};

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

FIXED(Mesh_QueueEmit) void Mesh_QueueEmit(MeshQueue* queue, u32 blend, u32 mesh) {
    if (queue->count < MESH_QUEUE) queue->meshes[queue->count++] = mesh;
    if (blend) queue->blend_count++;
}

FIXED(World_DrawItems) void World_DrawItems(u32 frame) {
    gMeshQueue.count = 0;
    gMeshQueue.blend_count = 0;
    for (u32 i = 0; i < ITEMS; i++) {
        if (gWorldItems[i].visible) Mesh_QueueEmit(&gMeshQueue, i & 1, gWorldItems[i].mesh + (frame & 1));
    }
}

FIXED(World_SetVisibilityInBox) void World_SetVisibilityInBox(s32 x0, s32 z0, s32 x1, s32 z1) {
    for (u32 i = 0; i < ITEMS; i++) {
        Item* it = &gWorldItems[i];
        it->visible = it->x >= x0 && it->x <= x1 && it->z >= z0 && it->z <= z1;
    }
}

FIXED(World_FindItem) void* World_FindItem(u32 id) {
    for (u32 i = 0; i < ITEMS; i++) {
        if (gWorldItems[i].id == id) return &gWorldItems[i];
    }
    return NULL;
}

/* The length in bytes of the trigger command at cmd. */
FIXED(Trig_SkipCommand) u32 Trig_SkipCommand(const u8* cmd) {
    switch (cmd[0]) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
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
        gTrgNodes = triggers;
        gTrgNodeCount = 4;
        for (u32 i = 0; i < ITEMS; i++) {
            gWorldItems[i].id = i + 1;
            gWorldItems[i].x = (s32)(i % 4) * 100 - 150;
            gWorldItems[i].z = (s32)(i / 4) * 100 - 150;
            gWorldItems[i].mesh = 0x100 + i * 2;
        }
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
    s32 edge = (s32)view.frustum.planes[1] / 8;
    World_SetVisibilityInBox(-edge, -edge, edge, edge);
    World_DrawItems(frame);

    Item* item = World_FindItem(3);
    s32 rot[16];
    Cop2_RotLoad(rot, (s32)frame);
    s32 pos[4] = {item ? item->x << 16 : 0, 0, 0, 0x10000};
    player.rail_balance = Cop2_MacReadback(rot, pos);
    player.magic_time += gPhysicsFrameTime;

    u32 node = 0;
    for (s32 i = 0; i < gTrgNodeCount; i++) node += Trig_SkipCommand(gTrgNodes + node);
    player.trick_counters[0] = node;
    player.phys_state = frame & 3;
}
