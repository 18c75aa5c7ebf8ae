/* Unaligned word and halfword access through packed records and byte copies at every offset. */
#include "rt.h"

/* Without padding, word starts at byte 1, half at 5 and other at 7, and one packet takes 11 bytes. */
struct __attribute__((packed)) packet {
    char kind;
    int word;
    short half;
    unsigned other;
};

static unsigned char buffer[64];
static struct packet packets[5];

int main(void) {
    for (int i = 0; i < 64; ++i) buffer[i] = (unsigned char)(i * 29 + 3);
    unsigned hash = 0;
    for (int offset = 0; offset < 8; ++offset) {
        struct packet* p = (struct packet*)(buffer + offset);
        hash = hash * 33 + (unsigned)p->word + (unsigned)p->half + p->other;
        p->word = (int)(hash ^ 0xDEADBEEFu);
        p->other = hash + (unsigned)offset;
        /* The two bytes read back lie inside the word (offset + 1 to + 4) and the other (offset +
           7 to + 10) just stored. */
        hash = hash * 33 + buffer[offset + 3] + buffer[offset + 9];
    }
    /* With an 11-byte stride the words start at bytes 1, 12, 23, 34 and 45, which covers every
       remainder modulo 4. */
    for (int i = 0; i < 5; ++i) {
        packets[i].kind = (char)i;
        packets[i].word = -i * 1000003;
        packets[i].half = (short)(i * 4099);
        packets[i].other = hash + (unsigned)i;
    }
    for (int i = 0; i < 5; ++i)
        hash = hash * 33 + (unsigned)packets[i].word + (unsigned)packets[i].half + packets[i].other;
    report32("unaligned", hash);
    unsigned bytes = 0;
    for (int i = 0; i < 64; ++i) bytes = bytes * 31 + buffer[i];
    report32("buffer", bytes);
    return 0;
}
