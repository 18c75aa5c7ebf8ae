/* The course: the world's item list with its items, models and their parts, the camera, the
 * course's trigger nodes, and the game's four routines that hide, find, draw and walk them. Every
 * DEMO_COURSE_FRAMES frames a new course begins with the other of two item arrays. */
#include "demo/course.h"
#include "game.h"

#define HIDE_BITS 0x41u
#define MODELS 3u
#define MODEL_WORDS 48u
#define NODES 6u
#define MESH_QUEUE 32

/* Opcodes of the trigger commands. */
#define TRIG_LINK 3u
#define TRIG_FIND 60u
#define TRIG_BOX 141u
#define TRIG_END 0xFFFFu
#define TRIG_BOXES_END 255u

typedef struct ItemState {
    u16 flags; /* 0x01 and 0x40: hidden */
    u8 pad[26];
    u32 id; /* +28: by which trigger nodes name the item */
} ItemState;

typedef struct WorldItem {
    u16 kind;
    u16 model;       /* +2 */
    ItemState* state; /* +4 */
    u32* exclude;     /* +8: bit 0x20 keeps the item out of sight */
    u8 pad0[24];
    f32 x, y, z;      /* +36 */
    f32 radius;       /* +48 */
    u8 pad1[11];
    u8 skip; /* +63: not 0 leaves the item out of World_DrawItems */
} WorldItem;

typedef struct ModelTable {
    u32* const* models;
    u32 count;
} ModelTable;

typedef struct ItemList {
    u32 pad0;
    const ModelTable* models; /* +4 */
    u32 pad8;
    WorldItem* const* items; /* +12 */
    u32 count;               /* +16 */
} ItemList;

/* Positions in camera units: an item's position divided by 16. */
typedef struct Camera {
    u8 pad0[128];
    f32 far; /* +128: how far the game's own draw reaches */
    u8 pad1[12];
    f32 position[3]; /* +144 */
    u8 pad2[372 - 156];
    u32 tag; /* +372 */
    u8 pad3[464 - 376];
    f32 planes[15]; /* +464: five planes through the camera, all zero: nothing is outside */
} Camera;

/* The queue's counts lie where the host's draw-distance budget reads them. */
typedef struct MeshQueue {
    u32 meshes[MESH_QUEUE];
    u8 pad0[6284 - 4 * MESH_QUEUE];
    u32 count; /* 6284 */
    u8 pad1[7320 - 6288];
    u32 blend_count; /* 7320: the queue's translucent meshes */
} MeshQueue;

FIXED(gMeshQueue) MeshQueue gMeshQueue;
FIXED(gWorldItems) ItemList gWorldItems;
FIXED(gTrgNodes) u32* gTrgNodes = NULL;
FIXED(gTrgNodeCount) s32 gTrgNodeCount = 0;

static WorldItem items[2][DEMO_COURSE_ITEMS];
static ItemState states[2][DEMO_COURSE_ITEMS];
static WorldItem* item_arrays[2][DEMO_COURSE_ITEMS];
static u32 no_exclusion;
static u32 model_words[MODELS][MODEL_WORDS];
static u32* models[MODELS];
static ModelTable model_table;
static u32 material[24];
static u32 material_ref[2];
static Camera camera;
static u32 node_table[NODES];
static u32 trigger_data[256];
static u32 node_commands[NODES];
static u32 frame_flags[DEMO_COURSE_ITEMS];
/* What the draw bodies of the frame did, published to the record at the frame's end. */
static u32 draw_calls, items_drawn, meshes;

DemoCourse* demo_course(void) {
    return (DemoCourse*)DEMO_COURSE_ADDR;
}

/* Parts per model: light parts, then whether one heavy part follows. */
static const u8 model_light[MODELS] = {4, 2, 6};
static const u8 model_heavy[MODELS] = {0, 1, 0};

static void make_models(void) {
    material_ref[1] = (u32)material;
    for (u32 m = 0; m < MODELS; m++) {
        u32* w = model_words[m];
        u32 parts = model_light[m] + model_heavy[m];
        u32 first = 20 + 4 * parts;
        w[2] = 16;
        w[4] = parts;
        for (u32 p = 0; p < parts; p++) {
            u32 at = (first + 16 * p) / 4;
            w[5 + p] = first + 16 * p;
            w[at + 1] = 8;
            w[at + 2] = (u32)material_ref;
            w[at + 3] = p < model_light[m] ? 1u : 0u;
        }
        models[m] = w;
    }
    model_table.models = models;
    model_table.count = MODELS;
}

/* Item k: the near ones in rows along z, the far third beyond the far distance. */
static void make_items(void) {
    for (u32 c = 0; c < 2; c++) {
        for (u32 k = 0; k < DEMO_COURSE_ITEMS; k++) {
            WorldItem* it = &items[c][k];
            u32 near = DEMO_COURSE_ITEMS - DEMO_COURSE_FAR_ITEMS;
            f32 distance = k < near ? 300.0f + 40.0f * (f32)k : 4000.0f + 250.0f * (f32)(k - near);
            it->model = (u16)(k % MODELS);
            it->state = &states[c][k];
            it->state->id = k + 1;
            it->exclude = &no_exclusion;
            it->x = 16.0f * (f32)((s32)(k % 4) * 100 - 150);
            it->z = 16.0f * distance;
            it->radius = 160.0f;
            item_arrays[c][k] = it;
        }
    }
    gWorldItems.models = &model_table;
    gWorldItems.count = DEMO_COURSE_ITEMS;
}

static u8* trig_at(u32 address) {
    return (u8*)address;
}

static void put16(u32 address, u32 value) {
    *(u16*)trig_at(address) = (u16)value;
}

static u32 align4(u32 address) {
    return (address + 3) & ~3u;
}

/* A box command with one box (item units; y spans the ground). */
static u32 put_box(u32 at, u32 show, s32 z0, s32 z1) {
    static const s32 x0 = -2500, x1 = 2500, y0 = -100, y1 = 100;
    put16(at, TRIG_BOX);
    put16(at + 2, show);
    put16(at + 4, 1);
    u32 box = align4(at + 6);
    s32* b = (s32*)trig_at(box);
    b[0] = x0;
    b[1] = y0;
    b[2] = z0;
    b[3] = x1;
    b[4] = y1;
    b[5] = z1;
    box += 24;
    put16(box, TRIG_BOXES_END);
    return align4(box + 2);
}

static u32 put_short(u32 at, u32 opcode, u32 value) {
    put16(at, opcode);
    put16(at + 2, value);
    return at + 4;
}

static u32 put_links(u32 count_at, u32 count, const u16* links) {
    put16(count_at, count);
    for (u32 i = 0; i < count; i++) put16(count_at + 2 + 2 * i, links[i]);
    return count_at + 2 + 2 * count;
}

/* The boxes, in item units along z: two culling zones, a room and a state box. */
#define ZONE_A 4700, 14500
#define ZONE_B 14900, 24700
#define ROOM 25200, 35000
#define STATE_BOX 35400, 40100

/* Nodes: 0 a start (type 1), 1 a path (type 2), 2 a script (type 4) that hides and shows the two zones
 * and hides the state box, 3 a trigger (type 6) on an item in the room that links the script and the
 * room's node and names an item when the course begins, 4 the room's named node (type 8), 5 a second
 * trigger on an item in the room, linked to the room's node. */
static void make_triggers(void) {
    static const u16 to_start[] = {0};
    static const u16 to_script_and_room[] = {2, 4};
    static const u16 to_room[] = {4};
    static const char room_name[] = "ROOM";
    u32 at = (u32)trigger_data;
    for (u32 n = 0; n < NODES; n++) {
        u32 end = at;
        node_table[n] = at;
        switch (n) {
        case 0:
            put16(at, 1);
            end = put_links(at + 6, 0, NULL);
            break;
        case 1:
            put16(at, 2);
            end = put_links(at + 2, 1, to_start);
            break;
        case 2:
            put16(at, 4);
            node_commands[n] = end = at + 2;
            end = put_box(end, 0, ZONE_A);
            end = put_box(end, 1, ZONE_A);
            end = put_box(end, 0, ZONE_B);
            end = put_box(end, 1, ZONE_B);
            end = put_box(end, 0, STATE_BOX);
            put16(end, TRIG_END);
            end += 2;
            break;
        case 3:
        case 5: {
            put16(at, 6);
            u32 id = align4(n == 3 ? put_links(at + 2, 2, to_script_and_room) : put_links(at + 2, 1, to_room));
            *(u32*)trig_at(id) = n == 3 ? 41 : 45;
            node_commands[n] = end = id + 4;
            end = put_short(end, TRIG_LINK, 0);
            if (n == 3) end = put_short(end, TRIG_FIND, 20);
            put16(end, TRIG_END);
            end += 2;
            break;
        }
        case 4: {
            put16(at, 8);
            u32 name = align4(put_links(at + 2, 0, NULL)) + 18;
            for (u32 i = 0; i < sizeof room_name; i++) trig_at(name)[i] = (u8)room_name[i];
            node_commands[n] = end = (name + sizeof room_name + 1) & ~1u;
            end = put_box(end, 0, ROOM);
            end = put_box(end, 1, ROOM);
            put16(end, TRIG_END);
            end += 2;
            break;
        }
        }
        at = align4(end) + 4;
    }
    gTrgNodes = node_table;
    gTrgNodeCount = NODES;
}

FIXED(Mesh_QueueEmit) void Mesh_QueueEmit(MeshQueue* queue, u32 blend, u32 mesh) {
    if (queue->count < MESH_QUEUE) queue->meshes[queue->count++] = mesh;
    if (blend) queue->blend_count++;
}

/* Hides (show 0) or shows the items inside the box from min to max (three floats each), or outside
 * it when inside is 0. */
FIXED(World_SetVisibilityInBox) void World_SetVisibilityInBox(const f32* min, const f32* max, u32 show,
                                                              u32 inside) {
    for (u32 k = 0; k < gWorldItems.count; k++) {
        WorldItem* it = gWorldItems.items[k];
        s32 in = it->x >= min[0] && it->x <= max[0] && it->y >= min[1] && it->y <= max[1] && it->z >= min[2] &&
                 it->z <= max[2];
        if (in != ((inside & 0xFFFF) != 0)) continue;
        it->state->flags = show ? it->state->flags & ~HIDE_BITS : it->state->flags | HIDE_BITS;
    }
}

FIXED(World_FindItem) WorldItem* World_FindItem(const ItemList* list, u32 id) {
    for (u32 k = 0; k < list->count; k++) {
        if (list->items[k]->state->id == id) return list->items[k];
    }
    return NULL;
}

/* The address of the trigger command after the one at cmd. */
FIXED(Trig_SkipCommand) const u8* Trig_SkipCommand(const u8* cmd) {
    if (*(const u16*)cmd != TRIG_BOX) return cmd + 4;
    u32 box = (u32)cmd + 6;
    while (*(const u16*)trig_at(box) != TRIG_BOXES_END) box = align4(box) + 24;
    return trig_at(align4(box + 2));
}

/* The model's parts into the mesh queue, one mesh each; heavy parts count as translucent too. */
static u32 emit_parts(u32 item, const u32* model) {
    const u8* base = (const u8*)model;
    const u32* table = (const u32*)(base + model[2]);
    for (u32 p = 0; p < table[0]; p++) {
        const u8* part = base + table[1 + p];
        const u32* header = (const u32*)(part + *(const s32*)(part + 4));
        Mesh_QueueEmit(&gMeshQueue, (header[1] & 1u) == 0, (item << 8) | p);
    }
    return table[0];
}

/* Draws the items whose skip byte is 0, that nothing hides and that lie within the camera's reach. */
FIXED(World_DrawItems) void World_DrawItems(const ItemList* list, const Camera* cam, void* view) {
    (void)view;
    draw_calls++;
    for (u32 k = 0; k < list->count; k++) {
        const WorldItem* it = list->items[k];
        if (it->skip != 0 || (it->state->flags & HIDE_BITS) != 0 || (*it->exclude & 0x20u) != 0) continue;
        f32 dx = it->x / 16.0f - cam->position[0];
        f32 dy = it->y / 16.0f - cam->position[1];
        f32 dz = it->z / 16.0f - cam->position[2];
        f32 reach = cam->far + it->radius / 16.0f;
        if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
        items_drawn++;
        meshes += emit_parts(k, list->models->models[it->model]);
    }
}

/* Runs the commands of a node: its box commands whose show value is `show`, and its item names. */
static void run_node(u32 node, u32 show) {
    const u8* cmd = trig_at(node_commands[node]);
    while (*(const u16*)cmd != TRIG_END) {
        u32 opcode = *(const u16*)cmd;
        if (opcode == TRIG_BOX && *(const u16*)(cmd + 2) == show) {
            f32 corners[6];
            const s32* box = (const s32*)trig_at(align4((u32)cmd + 6));
            for (u32 i = 0; i < 6; i++) corners[i] = (f32)box[i];
            World_SetVisibilityInBox(corners, corners + 3, show, *(const u16*)(cmd + 4));
        } else if (opcode == TRIG_FIND) {
            World_FindItem(&gWorldItems, *(const u16*)(cmd + 2));
        }
        cmd = Trig_SkipCommand(cmd);
    }
}

static void begin_course(u32 number) {
    DemoCourse* course = demo_course();
    gWorldItems.items = item_arrays[number & 1];
    course->course = number;
    course->read_course[number & 1] = number;
    course->read_count[number & 1] = 0;
    course->read_hash[number & 1] = 0x811C9DC5u;
    run_node(3, 0);
}

void course_reset(void) {
    DemoCourse* course = demo_course();
    memset(course, 0, sizeof *course);
    course->magic = DEMO_COURSE_MAGIC;
    course->flags_kept = 1;
}

static u32 hash_byte(u32 hash, u32 byte) {
    return (hash ^ (byte & 0xFFu)) * 16777619u;
}

void course_note_read(const OSContPad* pad) {
    DemoCourse* course = demo_course();
    u32 slot = course->course & 1;
    if (course->course == 0 || course->read_count[slot] >= DEMO_COURSE_READS) return;
    u32 hash = course->read_hash[slot];
    hash = hash_byte(hash, pad->button >> 8);
    hash = hash_byte(hash, pad->button);
    hash = hash_byte(hash, (u8)pad->stick_x);
    hash = hash_byte(hash, (u8)pad->stick_y);
    hash = hash_byte(hash, pad->errnum == 0);
    course->read_hash[slot] = hash;
    course->read_count[slot]++;
}

/* The world's triggers and its draw for one frame. The zones' triggers hide and show them by turns
 * of 30 frames; the state box stays hidden. */
void course_frame(u32 frame, f32 far) {
    DemoCourse* course = demo_course();
    if (frame == 0) {
        make_models();
        make_items();
        make_triggers();
    }
    if (frame % DEMO_COURSE_FRAMES == 0) begin_course(frame / DEMO_COURSE_FRAMES + 1);
    u32 show = (frame % DEMO_COURSE_FRAMES / 30) & 1;
    run_node(2, show);
    run_node(4, show);

    camera.far = far;
    camera.tag = frame;
    for (u32 k = 0; k < gWorldItems.count; k++) {
        const WorldItem* it = gWorldItems.items[k];
        frame_flags[k] = (u32)it->state->flags << 8 | it->skip;
    }
    draw_calls = 0;
    items_drawn = 0;
    meshes = 0;
    gMeshQueue.count = 0;
    gMeshQueue.blend_count = 0;
    World_DrawItems(&gWorldItems, &camera, NULL);
    for (u32 k = 0; k < gWorldItems.count; k++) {
        const WorldItem* it = gWorldItems.items[k];
        if (frame_flags[k] != ((u32)it->state->flags << 8 | it->skip) && course->flags_kept == 1)
            course->flags_kept = DEMO_CHECK_FAIL(frame);
    }
    course->draw_calls = draw_calls;
    course->items_drawn = items_drawn;
    course->meshes = meshes;
    course->frames++;
}

/* The item with the given id in the world's list, or NULL. */
void* course_find(u32 id) {
    return World_FindItem(&gWorldItems, id);
}

f32 course_item_x(const void* item) {
    return ((const WorldItem*)item)->x;
}
