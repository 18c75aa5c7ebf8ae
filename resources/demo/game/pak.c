/* The Controller Pak: keeps a note with a boot counter on the pak of port 1. Each
 * start reads the note (creating it when absent), counts one boot, writes it and
 * reads it back to compare. A second note holds the latest copy of the results. */
#include "game.h"

#define PAK_COMPANY 0x3544u  /* "5D" */
#define PAK_GAME 0x4E5A4F45u /* "NZOE" */
#define PAK_NOTE_SIZE 256
#define PAK_MAGIC 0x5A444D4Fu /* "ZDMO" */
#define PFS_ERR_NOT_FOUND 5

extern OSMesgQueue g_si_queue;

static OSPfs pfs;
/* Note name and extension in the pak's character set ("ZANTH DEMO"). */
static u8 note_name[16] = {0x33, 0x1A, 0x27, 0x2D, 0x21, 0x0F, 0x1D, 0x1E, 0x26, 0x28};
static u8 note_ext[4] = {0x1D};
static u8 results_ext[4] = {0x2B}; /* "R" */
static s32 results_file = -1;
_Static_assert(sizeof(DemoResults) <= PAK_NOTE_SIZE, "the results fit one note");
static u32 note[PAK_NOTE_SIZE / 4];
static u32 readback[PAK_NOTE_SIZE / 4];

/* Finds this game's note with the extension, or makes it; *created tells which (also on failure). */
static s32 open_note(u8* ext, s32* file, u32* created) {
    *created = 0;
    s32 err = osPfsFindFile(&pfs, PAK_COMPANY, PAK_GAME, note_name, ext, file);
    if (err != PFS_ERR_NOT_FOUND) return err;
    *created = 1;
    return osPfsAllocateFile(&pfs, PAK_COMPANY, PAK_GAME, note_name, ext, PAK_NOTE_SIZE, file);
}

static u32 pak_run(void) {
    s32 file = -1;
    s32 err = osPfsInitPak(&g_si_queue, &pfs, 0);
    if (err != 0) return 0x100u | (u32)err;

    u32 created = 0;
    err = open_note(note_ext, &file, &created);
    if (err != 0) return (created ? 0x200u : 0x300u) | (u32)err;
    if (created) {
        memset(note, 0, sizeof note);
    } else {
        err = osPfsReadWriteFile(&pfs, file, PFS_READ, 0, PAK_NOTE_SIZE, (u8*)note);
        if (err != 0) return 0x400u | (u32)err;
    }

    u32 boots = note[1] == PAK_MAGIC ? note[0] + 1 : 1;
    note[0] = boots;
    note[1] = PAK_MAGIC;
    for (u32 i = 2; i < PAK_NOTE_SIZE / 4; i++) note[i] = i * 0x01010101u ^ boots;
    err = osPfsReadWriteFile(&pfs, file, PFS_WRITE, 0, PAK_NOTE_SIZE, (u8*)note);
    if (err != 0) return 0x500u | (u32)err;
    err = osPfsReadWriteFile(&pfs, file, PFS_READ, 0, PAK_NOTE_SIZE, (u8*)readback);
    if (err != 0) return 0x600u | (u32)err;
    for (u32 i = 0; i < PAK_NOTE_SIZE / 4; i++) {
        if (readback[i] != note[i]) return 0x700u;
    }
    demo_results()->pak_boots = boots;
    return 0;
}

void pak_check(void) {
    u32 fail = pak_run();
    demo_check(DEMO_CHECK_PAK, fail == 0, fail);
    if (fail == 0) {
        s32 file = -1;
        u32 created = 0;
        if (open_note(results_ext, &file, &created) == 0) results_file = file;
    }
}

void pak_store_results(void) {
    if (results_file < 0) return;
    memset(note, 0, sizeof note);
    memcpy(note, demo_results(), sizeof(DemoResults));
    osPfsReadWriteFile(&pfs, results_file, PFS_WRITE, 0, PAK_NOTE_SIZE, (u8*)note);
}
