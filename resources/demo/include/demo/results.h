/* The demo's results area: a fixed block of guest memory in which the demo game
 * reports what each of its checks saw. Tests and diagnostics read it through guest
 * memory (big-endian 32-bit words on the console; host-order words in the host's
 * guest memory). The game also keeps a copy in a Controller Pak note ("ZANTH DEMO",
 * extension "R"), renewed at the end of a frame every DEMO_RESULTS_STORE_MS of console
 * time until DEMO_RESULTS_EARLY_MS after the frame loop got going and every
 * DEMO_RESULTS_LATE_MS after that (each write is a line in the host's log), so that a
 * run's results outlive the process (big-endian words at the start of the note). Every
 * counter of the loop moves once per frame and the note is copied between frames, so
 * in a copy the loop's counters equal `frames`. Plain C so that both the MIPS
 * sources and host code include it. */
#ifndef ZANTH_DEMO_RESULTS_H
#define ZANTH_DEMO_RESULTS_H

#define DEMO_RESULTS_ADDR 0x80500000u
#define DEMO_RESULTS_MAGIC 0x5A444D4Fu /* "ZDMO" */
#define DEMO_RESULTS_VERSION 22u
/* A pool word of the results: its size in bytes and its guest address. */
#define DEMO_POOL_BYTES(word) (((word) >> 20) * 64u)
#define DEMO_POOL_ADDRESS(word) (0x80000000u | ((word)&0xFFFFFu) << 3)

#define DEMO_RESULTS_STORE_MS 500u
#define DEMO_RESULTS_EARLY_MS 5000u
#define DEMO_RESULTS_LATE_MS 30000u

/* Per-check state words. */
#define DEMO_CHECK_NOT_RUN 0u
#define DEMO_CHECK_PASS 1u
/* Any other value is a failure: 0xF0000000 | check-specific detail. */
#define DEMO_CHECK_FAIL(detail) (0xF0000000u | ((detail)&0x0FFFFFFFu))

/* The name-entry screen runs from this console time after GameEntry up to the next (ms), and for at
 * least DEMO_NAME_ENTRY_MIN_FRAMES frames. */
#define DEMO_NAME_ENTRY_FIRST_MS 3000u
#define DEMO_NAME_ENTRY_END_MS 5000u
#define DEMO_NAME_ENTRY_MIN_FRAMES 10u

/* Index of each check in `checks`. */
#define DEMO_CHECK_ARITH64 0 /* 64-bit multiply, divide and remainder */
#define DEMO_CHECK_THREADS 1 /* threads of several priorities run in priority order */
#define DEMO_CHECK_MESGQ 2   /* send, jam, receive, full and empty queues */
#define DEMO_CHECK_TIMER 3   /* a one-shot timer posts its message after its countdown */
#define DEMO_CHECK_RETRACE 4 /* retrace messages arrive */
#define DEMO_CHECK_PI_DMA 5  /* cartridge bytes arrive by PI DMA through the PI thread */
#define DEMO_CHECK_CONT 6    /* controllers were initialised and read */
#define DEMO_CHECK_PAK 7     /* a Controller Pak note was written and read back */
#define DEMO_CHECK_AUDIO 8   /* audio tasks ran and their buffers were queued */
#define DEMO_CHECK_GFX 9     /* graphics tasks ran and posted their done messages */
#define DEMO_CHECK_COUNT 10

typedef struct DemoResults {
    unsigned int magic;          /* DEMO_RESULTS_MAGIC once the game has started */
    unsigned int version;        /* DEMO_RESULTS_VERSION */
    unsigned int frames;         /* frames completed by the main loop (Mod_Frame counts them) */
    unsigned int retraces;       /* retrace messages received */
    unsigned int gfx_tasks;      /* graphics tasks whose done message arrived */
    unsigned int audio_tasks;    /* audio tasks whose done message arrived */
    unsigned int cont_reads;     /* controller reads completed */
    unsigned int buttons;        /* port 1 button word of the last read */
    unsigned int pak_boots;      /* boot counter kept in the Controller Pak note (0: no pak) */
    unsigned int thread_order;   /* trace of the thread check: one nibble per step, oldest highest */
    unsigned int start_ms;       /* console time (ms) when GameEntry ran */
    unsigned int press_first_ms; /* console time of the first port 1 read with a button held (0: none) */
    unsigned int press_last_ms;  /* console time of the last such read */
    unsigned int press_buttons;  /* every port 1 button seen held, ORed */
    unsigned int checks[DEMO_CHECK_COUNT];
    unsigned int view_far;  /* float bits: the far plane the view's frustum got in the last frame */
    unsigned int cull_left; /* float bits: the left and right cull planes derived in the last frame */
    unsigned int cull_right;
    unsigned int buttons2;    /* port 2 button word of the last read (0 when port 2 did not answer) */
    unsigned int port2_reads; /* reads in which port 2 answered */
    unsigned int stick;       /* port 1 stick bytes of the last read: x in bits 15..8, y in bits 7..0 */
    unsigned int name_dpad;   /* port 1 D-pad bits seen while the name-entry screen ran, ORed */
    unsigned int courses_open;      /* bit i: course i's lock word was 0 after its last lock update */
    unsigned int cheat_balance;     /* the game's own cheat flags as it read them in the last frame */
    unsigned int cheat_slow_motion;
    unsigned int cheat_restart;
    unsigned int gfx_commands; /* commands of the last ordinary (not heavy) frame's top-level display list */
    /* The last frame's list as the host left it after the task's done message (the commands
     * at the DEMO_AT_ places of gfx_list.h), so that tests see the host's edits: */
    unsigned int edit_scissor;          /* w1 of the full-screen scissor */
    unsigned int edit_clear[6];         /* w0, w1 of the three commands after the colour image */
    unsigned int edit_band;             /* w0 of the top letterbox band */
    unsigned int edit_inset_scissor[2]; /* w0, w1 of the inset scissor */
    unsigned int edit_inset_fill[2];    /* w0, w1 of the inset fill */
    unsigned int edit_fog;              /* w1 of the fog move word */
    unsigned int edit_halves[4];        /* w0, w1 of the split-screen part's left and right scissors */
    unsigned int two_player;            /* 1 when the last frame was a two-player frame */
    unsigned int mod_probe;       /* what Mod_Probe answered in the last frame (0 unless a mod replaced it) */
    unsigned int rom_word;        /* the ROM word at DEMO_PROBE_WORD_ROM, read by PI DMA once at start */
    unsigned int mod_hook_calls;  /* kept for mods that hook the game's routines; the game leaves them 0 */
    unsigned int mod_event_calls;
    unsigned int mod_value;
    unsigned int ext_support; /* the word the last frame's extended-command support check wrote (1: the
                               * host runs them; 0: nothing ran the list's support check) */
    unsigned int mtx_scratch_returns; /* matrices the game got as its scratch matrix: its frame's pool was used up */
    unsigned int mtx_heaviest;        /* matrices taken in the heaviest frame */
    /* The two frames' matrix pools as the main heap gave them (the note has room for one word
     * each): the pool's size in matrices (its bytes / 64) in bits 31..20, its physical address / 8
     * in bits 19..0. */
    unsigned int mtx_pools[2];
} DemoResults;

#endif
