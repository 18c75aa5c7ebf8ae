// What the cheats write into the running game: its own cheat flags at every controller read, and the
// lock word of the course under the course-select cursor through host table entry 93.
#include "gfx/game_symbol_source.h"
#include "input/cheat_state.h"
#include "input/cheats.h"
#include "runtime/course_select_hook.h"
#include "runtime/guest_memory.h"

namespace zanth::cheats {

namespace {

constexpr int kUnlockLevels = 0;
constexpr std::int32_t kLastCourse = 8;
constexpr std::uint32_t kCourseCount = 10;

struct GameFlag {
    int cheat;
    std::uint32_t GameSymbols::*address;
};
constexpr GameFlag kGameFlags[] = {
    {1, &GameSymbols::gCheatPerfectBalance},
    {2, &GameSymbols::gCheatSlowMotion},
    {3, &GameSymbols::gCheatSkipToRestart},
};

// An aligned word of the console's 8 MiB: the only places the cheats read or write. A symbol of 0
// (the game has no such thing) lies outside.
bool game_word(std::uint64_t address) {
    return address % 4 == 0 && gamehooks::in_console_memory(address);
}

} // namespace

void CheatState::apply_frame(std::uint8_t* rdram, const GameSymbols* symbols) {
    if (rdram == nullptr || symbols == nullptr) return;
    static_assert(std::size(kGameFlags) == kGameFlagCount);
    for (int k = 0; k < kGameFlagCount; ++k) {
        const std::uint32_t address = symbols->*kGameFlags[k].address;
        if (!game_word(address)) continue;
        if (is_on(kGameFlags[k].cheat)) {
            if (vexil::guest::read_u32(rdram, address) != 1) vexil::guest::write_u32(rdram, address, 1);
            set_by_host_[k].store(true, std::memory_order_relaxed);
        } else if (set_by_host_[k].exchange(false, std::memory_order_relaxed)) {
            vexil::guest::write_u32(rdram, address, 0);
        }
    }
}

bool CheatState::course_open(const vexil_context& ctx) const {
    return is_on(kUnlockLevels) && static_cast<std::uint32_t>(ctx.r4) < kCourseCount;
}

std::int32_t CheatState::unlock_course(std::uint8_t* rdram, const GameSymbols* symbols) const {
    if (!is_on(kUnlockLevels) || rdram == nullptr || symbols == nullptr) return 0;
    if (!game_word(symbols->gCourseCursor) || symbols->gCourseTable == 0 || symbols->Course_Stride == 0) return 0;
    const std::int32_t cursor = vexil::guest::read_s32(rdram, symbols->gCourseCursor);
    if (static_cast<std::uint32_t>(cursor) > kLastCourse) return 0;
    // In 64 bits: a stride or offset too large for the table never wraps back into memory.
    const std::uint64_t lock = std::uint64_t{symbols->gCourseTable} +
                               std::uint64_t{static_cast<std::uint32_t>(cursor)} * symbols->Course_Stride +
                               symbols->Course_Locked;
    if (!game_word(lock)) return 0;
    vexil::guest::write_u32(rdram, lock, 0);
    return 1;
}

void apply_frame(std::uint8_t* rdram) {
    state().apply_frame(rdram, gamehooks::symbols());
}

bool course_open(std::uint8_t*, vexil_context* ctx) {
    return state().course_open(*ctx);
}

void install_hooks() {
    course_select_hook::install(&zanth_unlock_course);
}

} // namespace zanth::cheats

namespace zanth {

// The course comes from the game's cursor, not from the registers: the lock routine's a0 is no course
// number.
std::int32_t zanth_unlock_course(std::uint8_t* rdram, vexil_context*) {
    return cheats::state().unlock_course(rdram, gamehooks::symbols());
}

} // namespace zanth
