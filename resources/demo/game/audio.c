/* The tone: every frame an audio task renders one buffer of a triangle wave in the
 * demo's audio command format (demo/audio_commands.h), and the buffer goes to the
 * audio interface. The first buffer is checked against the expected samples. */
#include "demo/audio_commands.h"
#include "game.h"

#define AUDIO_STEP ((u32)(((u64)DEMO_AUDIO_TONE_HZ << 32) / DEMO_AUDIO_RATE))
#define AI_STATUS_FIFO_FULL 0x80000000u

/* Identifies the demo's audio command format to the host's microcode selector. */
static const char audio_ucode_text[32] __attribute__((aligned(16))) = "ZANTH DEMO AUDIO COMMANDS v1";
static const char audio_ucode_data[16] __attribute__((aligned(16))) = "ZANTH DEMO AUD";

static u32 commands[16] __attribute__((aligned(16)));
static u32 buffers[2][DEMO_AUDIO_FRAMES] __attribute__((aligned(16)));
static u32 stored_phase __attribute__((aligned(16)));
static u32 phase;
static u32 next_buffer;
static OSTask task __attribute__((aligned(16)));

void audio_init(void) {
    osAiSetFrequency(DEMO_AUDIO_RATE);
}

static u32 expected_frame(u32 start, u32 k) {
    u32 s = (u16)demo_audio_sample(start + k * AUDIO_STEP, DEMO_AUDIO_VOLUME);
    return (s << 16) | s;
}

void audio_frame(void) {
    DemoResults* r = demo_results();
    if (osAiGetStatus() & AI_STATUS_FIFO_FULL) return;

    u32* out = buffers[next_buffer];
    u32 n = 0;
    commands[n++] = (AUDIO_CMD_TONE << 24) | DEMO_AUDIO_VOLUME;
    commands[n++] = AUDIO_STEP;
    commands[n++] = phase;
    commands[n++] = (AUDIO_CMD_RENDER << 24) | DEMO_AUDIO_FRAMES;
    commands[n++] = (u32)out;
    commands[n++] = AUDIO_CMD_STORE << 24;
    commands[n++] = (u32)&stored_phase;
    commands[n++] = AUDIO_CMD_END << 24;

    memset(&task, 0, sizeof task);
    task.type = M_AUDTASK;
    task.ucode = (u64*)audio_ucode_text;
    task.ucode_size = sizeof audio_ucode_text;
    task.ucode_data = (u64*)audio_ucode_data;
    task.ucode_data_size = sizeof audio_ucode_data;
    task.data_ptr = (u64*)commands;
    task.data_size = n * 4;
    rsp_run(&task, 0);

    if (r->audio_tasks == 0) {
        u32 fail = 0;
        if (stored_phase != phase + DEMO_AUDIO_FRAMES * AUDIO_STEP) fail |= 1u << 0;
        for (u32 k = 0; k < DEMO_AUDIO_FRAMES; k += 89) {
            if (out[k] != expected_frame(phase, k)) fail |= 1u << 1;
        }
        demo_check(DEMO_CHECK_AUDIO, fail == 0, fail);
    }
    phase = stored_phase;
    r->audio_tasks++;
    osAiSetNextBuffer(out, DEMO_AUDIO_FRAMES * 4);
    (void)osAiGetLength();
    next_buffer ^= 1;
}
