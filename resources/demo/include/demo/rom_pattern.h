/* A block of known bytes in every demo ROM, which the demo copies by PI DMA and
 * checks. Plain C, shared by the demo game and the ROM assembler. */
#ifndef ZANTH_DEMO_ROM_PATTERN_H
#define ZANTH_DEMO_ROM_PATTERN_H

#define DEMO_PATTERN_ROM 0x00B00000u /* ROM offset of the block */
#define DEMO_PATTERN_SIZE 0x4000u    /* bytes */
/* A word of the ROM's padding past the block (0xFFFFFFFF), which the game reads once by PI DMA:
 * ROM patches of the tests change it. */
#define DEMO_PROBE_WORD_ROM 0x00B10000u

/* The big-endian word at byte offset 4 * i of the block. */
static inline unsigned int demo_pattern_word(unsigned int i) {
    unsigned int x = i * 0x9E3779B1u + 0x5A17u;
    return x ^ (x >> 15);
}

#endif
