/* Controllers: initialised once, read every frame through the serial interface. */
#include "game.h"

#define SI_MSG ((OSMesg)0x5349)
#define NO_ANSWER 0xFFu
#define BUTTON_A 0x8000u
#define BUTTON_L 0x0020u

OSMesgQueue g_si_queue;
/* One slot is enough, as both requests here are waited for before another can start. */
static OSMesg si_buf[1];
static OSContStatus statuses[MAXCONTROLLERS];
static u8 present;
OSContPad g_pads[MAXCONTROLLERS];
u32 g_cursor_row;
/* Flips between 0 and 1 on each press of L; while it is 1, shown_frame in gfx.c stops advancing. */
u32 g_picture_held;
static u16 last_buttons;

void cont_init(void) {
    osCreateMesgQueue(&g_si_queue, si_buf, 1);
    /* Must come before the query, whose completion arrives as this event; without it the blocking
       receive would never wake. */
    osSetEventMesg(OS_EVENT_SI, &g_si_queue, SI_MSG);
    osContInit(&g_si_queue, &present, statuses);
    osContStartQuery(&g_si_queue);
    osRecvMesg(&g_si_queue, NULL, OS_MESG_BLOCK);
    osContGetQuery(statuses);
}

void cont_read(void) {
    DemoResults* r = demo_results();
    /* A channel that does not answer may leave its record as it was: the mark shows it did not. */
    g_pads[1].errnum = NO_ANSWER;
    osContStartReadData(&g_si_queue);
    osRecvMesg(&g_si_queue, NULL, OS_MESG_BLOCK);
    osContGetReadData(g_pads);
    r->cont_reads++;
    course_note_read(&g_pads[0]);
    r->buttons = g_pads[0].button;
    /* Counts only the change from up to down, so A held for ten reads moves the cursor one row. */
    if ((g_pads[0].button & BUTTON_A) != 0 && (last_buttons & BUTTON_A) == 0) g_cursor_row++;
    if ((g_pads[0].button & BUTTON_L) != 0 && (last_buttons & BUTTON_L) == 0) g_picture_held ^= 1u;
    last_buttons = g_pads[0].button;
    /* The u8 casts keep a negative axis from spreading its sign bits: x -1 and y 5 pack to 0xFF05. */
    r->stick = (u32)(u8)g_pads[0].stick_x << 8 | (u8)g_pads[0].stick_y;
    if (g_pads[1].errnum == 0) {
        r->port2_reads++;
        r->buttons2 = g_pads[1].button;
    } else {
        r->buttons2 = 0;
    }
    if (g_pads[0].button != 0) {
        u32 ms = demo_time_ms();
        /* Zero means no press yet, so later presses leave the first time alone. */
        if (r->press_first_ms == 0) r->press_first_ms = ms;
        r->press_last_ms = ms;
        r->press_buttons |= g_pads[0].button;
    }
    demo_check(DEMO_CHECK_CONT, (present & 1u) != 0, present);
}
