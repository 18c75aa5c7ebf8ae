/* Places where a host may step in. On the console each does nothing; the host's
 * recipe puts its own routine in their place (the song guard, the intro skip, the
 * name-entry note and the check of the unpacked main image). They stay out of line
 * and are never dropped by the optimiser, so the calls survive in the code. */
#include "game.h"

#define HOOK __attribute__((noinline, noipa))

HOOK void Game_EntryHook(void) {
}

HOOK void Music_LoadSongHook(void* loader, u32 song) {
    (void)loader;
    (void)song;
}

HOOK s32 Front_SkipIntroQuery(void) {
    return 0;
}

HOOK void Front_NoticeHook(void) {
}

HOOK void NameEntry_Hook(void) {
}

/* The player's physics step begins and ends here. */
HOOK void Phys_StepBeginHook(void) {
}

HOOK void Phys_StepEndHook(void) {
}
