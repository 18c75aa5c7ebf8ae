/* The front end: the logo sequence, the memory-expansion notice, the name entry
 * (from second 3 to 5), the course locks and the song loader. Each frame runs
 * them in turn, and notes the game's cheat flags and which courses it found open
 * in the results. */
#include "game.h"

#define LOGO_FRAMES 30
#define NOTICE_LAST_FRAME 90
#define COURSES 10
#define FRAMES_PER_COURSE 3 /* the cursor walks every course once a second */
#define CHANNELS 4
#define BUTTON_B 0x4000u
#define DPAD_BUTTONS 0x0F00u
#define OS_MEM_SIZE_ADDR 0x80000318u

typedef struct Course {
    u32 id;
    u32 best_time;
    u32 laps;
    u32 pad0;
    u32 locked; /* 0x10 */
    u8 rest[0x78 - 0x14];
} Course; /* the course record stride: 0x78 bytes */

typedef struct MusicChannel {
    u32 state;
    u32 read_addr; /* 0x04 */
    u32 pad0[2];
    s32 fade; /* 0x10 */
    u32 pad1[10];
    u32 event; /* 0x3C */
    u8 rest[0x130 - 0x40];
} MusicChannel; /* 0x130 bytes */

typedef struct SongLoader {
    u32 words[0x54 / 4];
    u32 buffer; /* 0x54 */
    u32 pad;
    u32 length; /* 0x5C */
} SongLoader;

FIXED(gTextExpansionFound) const char gTextExpansionFound[] = "EXPANSION PAK FOUND";
FIXED(gTextExpansionNotFound) const char gTextExpansionNotFound[] = "NO EXPANSION PAK";
FIXED(gMsgLine0) const char* gMsgLine0 = NULL;
FIXED(gMsgState) s32 gMsgState = 0;
FIXED(gNameEntryBuf) char gNameEntryBuf[16] = {0};
FIXED(gCourseTable) Course gCourseTable[COURSES] = {{0}};
FIXED(gCourseCursor) s32 gCourseCursor = 0;
FIXED(gCareerQuorins) s32 gCareerQuorins = 1;
FIXED(gCheatPerfectBalance) s32 gCheatPerfectBalance = 0;
FIXED(gCheatSkipToRestart) s32 gCheatSkipToRestart = 0;
FIXED(gCheatSlowMotion) s32 gCheatSlowMotion = 0;
FIXED(gTimeScale) s32 gTimeScale = 0x10000;
FIXED(gMusNumChannels) s32 gMusNumChannels;
FIXED(gMusChannels) MusicChannel* gMusChannels;

static MusicChannel channels[CHANNELS];
static SongLoader song_loader;
static u8 song_buffer[0x800];
static u32 notice_dismissed;

/* True while the legal screen and the logos are up. */
FIXED(Front_IntroUpdate) s32 Front_IntroUpdate(u32 frame) {
    if (Front_SkipIntroQuery()) return 0;
    return frame < LOGO_FRAMES;
}

/* Shows which memory the console has until B is pressed or the notice times out. */
FIXED(Front_NoticeUpdate) void Front_NoticeUpdate(u32 frame) {
    Front_NoticeHook();
    if (frame < LOGO_FRAMES || frame > NOTICE_LAST_FRAME || notice_dismissed) {
        gMsgState = 0;
        gMsgLine0 = NULL;
        return;
    }
    gMsgState = 1;
    gMsgLine0 = *(volatile u32*)OS_MEM_SIZE_ADDR > 0x400000u ? gTextExpansionFound : gTextExpansionNotFound;
    if (g_pads[0].button & BUTTON_B) notice_dismissed = 1;
}

/* Types the name one letter a frame while the stick is pushed right. */
FIXED(NameEntry_Update) void NameEntry_Update(u32 frame) {
    static const char name[] = "QUORIN";
    NameEntry_Hook();
    u32 n = frame % sizeof name;
    if (g_pads[0].stick_x > 40 && n < sizeof name - 1) gNameEntryBuf[n] = name[n];
}

/* Whether a course is still locked; the first three are open from the start. */
FIXED(CourseSelect_UpdateLock) s32 CourseSelect_UpdateLock(u32 course) {
    if (course >= COURSES) return 1;
    gCourseTable[course].locked = course >= 3u && gCareerQuorins <= (s32)course;
    return (s32)gCourseTable[course].locked;
}

/* Loads a song into its buffer, first silencing channels that still read it. */
FIXED(Music_LoadSong) void Music_LoadSong(void* loader, u32 song) {
    SongLoader* l = loader;
    Music_LoadSongHook(loader, song);
    for (s32 k = 0; k < gMusNumChannels; k++) {
        MusicChannel* c = &gMusChannels[k];
        if (c->read_addr != 0 && c->read_addr - l->buffer < l->length) {
            c->fade = 0;
            c->event = 0xFFFFFFFFu;
        }
    }
    u8* dst = (u8*)l->buffer;
    for (u32 i = 0; i < l->length; i++) dst[i] = (u8)(song * 31u + i);
}

/* Moves the course-select cursor on and notes whether the course under it is open. */
static void course_select_frame(u32 frame) {
    DemoResults* r = demo_results();
    gCourseCursor = (s32)(frame / FRAMES_PER_COURSE % COURSES);
    (void)CourseSelect_UpdateLock((u32)gCourseCursor);
    u32 bit = 1u << gCourseCursor;
    if (gCourseTable[gCourseCursor].locked) {
        r->courses_open &= ~bit;
    } else {
        r->courses_open |= bit;
    }
}

static u32 name_entry_frames;

void front_frame(u32 frame) {
    DemoResults* r = demo_results();
    r->cheat_balance = (u32)gCheatPerfectBalance;
    r->cheat_slow_motion = (u32)gCheatSlowMotion;
    r->cheat_restart = (u32)gCheatSkipToRestart;
    if (frame == 0) {
        gMusNumChannels = CHANNELS;
        gMusChannels = channels;
        song_loader.buffer = (u32)song_buffer;
        song_loader.length = sizeof song_buffer;
        channels[0].read_addr = (u32)song_buffer + 0x10;
        Music_LoadSong(&song_loader, 1);
    }
    /* The name-entry screen keeps to console time from the loop's start, whatever the logos take on
     * a slow host, and stays for a few frames however long those frames take. */
    u32 since = demo_time_ms() - g_frames_ms;
    if (g_frames_ms != 0 && since >= DEMO_NAME_ENTRY_FIRST_MS &&
        (since < DEMO_NAME_ENTRY_END_MS || name_entry_frames < DEMO_NAME_ENTRY_MIN_FRAMES)) {
        ++name_entry_frames;
        NameEntry_Update(frame);
        r->name_dpad |= g_pads[0].button & DPAD_BUTTONS;
    }
    if (Front_IntroUpdate(frame)) return;
    Front_NoticeUpdate(frame);
    course_select_frame(frame);
}
