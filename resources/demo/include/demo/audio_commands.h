/* The demo's audio command format: what the demo's audio tasks ask of the signal
 * processor. The console's real audio microcode is not ours, so the demo speaks
 * this small format of its own and the build's audio-microcode stand-in renders it.
 * Plain C, shared by the demo game and host code.
 *
 * An audio task (OSTask type 2) points `data_ptr` at a command list in guest
 * memory and gives its length in bytes in `data_size`. The list is a sequence of
 * 32-bit words in the console's byte order. Each command starts with a word whose
 * top byte is the opcode; its low 24 bits and the words that follow are operands.
 *
 *   AUDIO_CMD_END      0x00000000                         end of the list
 *   AUDIO_CMD_TONE     0x01vvvvvv, step, phase            set the tone: volume v (0 to 0x10000),
 *                                                         phase step per frame and start phase
 *   AUDIO_CMD_RENDER   0x02nnnnnn, dram                   render n frames at guest address dram
 *   AUDIO_CMD_STORE    0x03000000, dram                   store the current phase (one word) at dram
 *
 * A rendered frame is one 32-bit word: the left sample in the high 16 bits, the
 * right sample in the low 16 bits, both the same signed value. Sample k of a render
 * uses phase p = phase + k * step (32-bit wrap-around); afterwards phase has
 * advanced by n * step. The sample is demo_audio_sample(p, v) below: a triangle wave.
 * A list that runs past `data_size` without AUDIO_CMD_END ends there. Unknown
 * opcodes end the list as well, and the stand-in reports them. */
#ifndef ZANTH_DEMO_AUDIO_COMMANDS_H
#define ZANTH_DEMO_AUDIO_COMMANDS_H

#define AUDIO_CMD_END 0x00u
#define AUDIO_CMD_TONE 0x01u
#define AUDIO_CMD_RENDER 0x02u
#define AUDIO_CMD_STORE 0x03u

#define DEMO_AUDIO_RATE 32000u    /* frames per second given to osAiSetFrequency */
#define DEMO_AUDIO_FRAMES 1068u   /* frames per buffer: one game frame (30 a second), rounded up to even */
#define DEMO_AUDIO_TONE_HZ 440u   /* the demo's tone */
#define DEMO_AUDIO_VOLUME 0x2000u /* an eighth of full scale */

/* The signed 16-bit sample of the triangle wave at phase p with volume v. */
static inline short demo_audio_sample(unsigned int p, unsigned int v) {
    int h = (int)(p >> 16);                                      /* 0 to 65535 */
    int t = h < 32768 ? 2 * h - 32768 : 2 * (65535 - h) - 32767; /* -32768 to 32767 */
    return (short)((t * (int)(v >> 1)) >> 15);
}

#endif
