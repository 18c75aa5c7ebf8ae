/* A stand-in for a game library in the crash tests: each function faults in one planned way. The
 * functions are reached through a table, so the driver gets their real addresses (not a stub of the
 * program's own), as the code-class activation gets them from a game library's section table. */
#ifndef ZANTH_TESTS_CRASH_GAME_H
#define ZANTH_TESTS_CRASH_GAME_H

#ifdef __cplusplus
extern "C" {
#endif

struct zanth_test_game {
    int (*read)(const volatile int* p);            /* reads *p */
    int (*outer)(const volatile int* p);           /* calls read */
    int (*deep)(int depth, const volatile int* p); /* recurses `depth` times, then reads *p */
    int (*divide)(int a, int b);
    int (*touch)(const volatile unsigned char* base, unsigned offset);
    int (*overflow)(int depth);            /* recurses until the stack runs out */
    const char* (*faulting_summary)(void); /* a report callback that faults */
};

const struct zanth_test_game* zanth_test_game_functions(void);

/* Console addresses the driver registers the functions under. */
#define ZANTH_TEST_GAME_READ 0x80012340u
#define ZANTH_TEST_GAME_OUTER 0x80045670u
#define ZANTH_TEST_GAME_DEEP 0x8009ABC0u
#define ZANTH_TEST_GAME_DIVIDE 0x80100010u
#define ZANTH_TEST_GAME_TOUCH 0x80200020u
#define ZANTH_TEST_GAME_OVERFLOW 0x80300030u

#ifdef __cplusplus
}
#endif

#endif
