/* A compute-heavy program for comparing translated, native and emulated speed: a prime sieve, an integer
 * matrix product and a table-driven checksum, repeated WORKLOAD_ROUNDS times. Built for MIPS with the
 * sample runtime and for the host with printf. */
#ifdef __mips__
#include "rt.h"
#else
#include <stdio.h>
static void report32(const char* name, unsigned value) {
    printf("%s %08x\n", name, value);
}
#endif

#ifndef WORKLOAD_ROUNDS
#define WORKLOAD_ROUNDS 1
#endif

enum { sieve_size = 30000, matrix_size = 24, buffer_size = 4096 };

static unsigned char composite[sieve_size];
static int a[matrix_size][matrix_size], b[matrix_size][matrix_size], c[matrix_size][matrix_size];
static unsigned crc_table[256];
static unsigned char buffer[buffer_size];

__attribute__((noinline)) static unsigned sieve(void) {
    unsigned count = 0;
    /* composite keeps its marks between calls, so each call clears it before counting again. */
    for (int i = 0; i < sieve_size; ++i) composite[i] = 0;
    for (int i = 2; i < sieve_size; ++i) {
        /* An index still unmarked here is prime, since the multiples of each smaller prime were
           marked first. */
        if (composite[i]) continue;
        ++count;
        for (int j = i + i; j < sieve_size; j += i) composite[j] = 1;
    }
    return count;
}

__attribute__((noinline)) static unsigned matrix(unsigned seed) {
    for (int i = 0; i < matrix_size; ++i)
        for (int j = 0; j < matrix_size; ++j) {
            seed = seed * 1103515245u + 12345u;
            /* The top 12 bits of seed give 0 to 4095, moved to -2048 to 2047; b takes bits 8 to 19
               the same way. */
            a[i][j] = (int)(seed >> 20) - 2048;
            b[j][i] = (int)(seed >> 8 & 0xFFF) - 2048;
        }
    unsigned sum = 0;
    for (int i = 0; i < matrix_size; ++i)
        for (int j = 0; j < matrix_size; ++j) {
            /* At most 24 products of 2048 * 2048 add up to 100663296, so total fits an int. */
            int total = 0;
            for (int k = 0; k < matrix_size; ++k) total += a[i][k] * b[k][j];
            c[i][j] = total;
            sum = sum * 31 + (unsigned)total;
        }
    return sum;
}

__attribute__((noinline)) static unsigned checksum(unsigned seed) {
    for (unsigned n = 0; n < 256; ++n) {
        unsigned value = n;
        /* Each step shifts right and, when the bit shifted out is 1, xors in the constant. For n =
           128 seven plain shifts leave 1 and the eighth step gives 0xEDB88320. */
        for (int k = 0; k < 8; ++k) value = value & 1 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        crc_table[n] = value;
    }
    for (int i = 0; i < buffer_size; ++i) {
        seed = seed * 69069u + 1u;
        buffer[i] = (unsigned char)(seed >> 24);
    }
    unsigned crc = 0xFFFFFFFFu;
    for (int i = 0; i < buffer_size; ++i) crc = crc_table[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

int main(void) {
    unsigned result = 0;
    /* The three calls share no arrays or other state, so the order in which C evaluates them does
       not change result. */
    for (int round = 0; round < WORKLOAD_ROUNDS; ++round)
        result = result * 7 + sieve() + matrix((unsigned)round) + checksum((unsigned)round);
    report32("workload", result);
    return 0;
}
