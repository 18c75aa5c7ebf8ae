/* The demo's course record: a second fixed block of guest memory, right after the results
 * record's page (whose Controller Pak note has no room left), in which the game reports what its
 * world-item draws and its controller reads of each course saw. Tests read it while the game runs,
 * through the control console's "peek" (host-order words). Plain C so that both the MIPS sources and
 * host code include it. */
#ifndef ZANTH_DEMO_COURSE_H
#define ZANTH_DEMO_COURSE_H

#define DEMO_COURSE_ADDR 0x80500100u
#define DEMO_COURSE_MAGIC 0x5A435253u /* "ZCRS" */
/* Items of a course; the last third lie beyond the game's far distance. */
#define DEMO_COURSE_ITEMS 96u
#define DEMO_COURSE_FAR_ITEMS 32u
/* A new course begins every this many frames (10 seconds at the game's 30 frames a second):
 * counted in frames, so that a course holds the same controller reads however fast a host runs. */
#define DEMO_COURSE_FRAMES 300u
/* Port-0 reads hashed per course. */
#define DEMO_COURSE_READS 150u

typedef struct DemoCourse {
    unsigned int magic;           /* DEMO_COURSE_MAGIC once the game has started */
    unsigned int course;          /* courses begun: 1 in the first, each a new item array */
    unsigned int draw_calls;      /* bodies of World_DrawItems that ran in the last frame */
    unsigned int items_drawn;     /* items those bodies drew */
    unsigned int meshes;          /* meshes they put into the mesh queue, one per model part */
    unsigned int flags_kept;      /* 1 while every frame's draw left each item's flags and skip byte as it
                                   * found them; DEMO_CHECK_FAIL(frame) of the first frame that did not */
    unsigned int frames;          /* frames that ran the world */
    unsigned int read_course[2];  /* the latest two courses (slot: course & 1): the course's number, */
    unsigned int read_count[2];   /* its port-0 reads after it began, at most DEMO_COURSE_READS, */
    unsigned int read_hash[2];    /* and their FNV-1a-32 over buttons (high byte first), stick x, stick y
                                   * and connected (1 when the port answered), one byte each */
    unsigned int camera_cuts;     /* cuts of the perspective scene's camera up to the last frame drawn */
} DemoCourse;

#endif
