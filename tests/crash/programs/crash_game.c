/*
 * Static functions that read through a caller's pointer, divide or recurse, so bad arguments or a
 * used-up stack fault in a known frame; outside callers reach them through one static table.
 */
#include "crash_game.h"

#include <stdint.h>

/* Volatile, so the compiler cannot take the recursion in game_overflow as endless. */
static volatile int keep_going = 1;

static int game_read(const volatile int* p) {
    return *p + 1;
}

static int game_outer(const volatile int* p) {
    return game_read(p) * 3;
}

static int game_deep(int depth, const volatile int* p) {
    if (depth <= 0) return *p;
    return game_deep(depth - 1, p) + 1;
}

static int game_divide(int a, int b) {
    return a / b;
}

static int game_touch(const volatile unsigned char* base, unsigned offset) {
    return base[offset];
}

static int game_overflow(int depth) {
    volatile char pad[512];
    pad[0] = (char)depth;
    if (!keep_going) return pad[0];
    /* The addition after the call keeps this from being a tail call. */
    return game_overflow(depth + 1) + pad[0];
}

static const char* game_faulting_summary(void) {
    const volatile char* volatile nowhere = 0;
    return (const char*)(uintptr_t)nowhere[0];
}

const struct zanth_test_game* zanth_test_game_functions(void) {
    static const struct zanth_test_game functions = {
        game_read, game_outer, game_deep, game_divide, game_touch, game_overflow, game_faulting_summary,
    };
    return &functions;
}
