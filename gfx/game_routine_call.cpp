/*
 * Resolves a game routine by address and runs it; the lookup sits inside the try, so its
 * exceptions lower the guard too.
 */
#include "gfx/game_routine_call.h"

#include "runtime/function_lookup.h"

namespace zanth::gamehooks {

void run_game_routine(std::uint32_t address, bool& guard, std::uint8_t* rdram, vexil_context* ctx) {
    guard = true;
    try {
        vexil::get_function(static_cast<std::int32_t>(address))(rdram, ctx);
    } catch (...) {
        guard = false;
        throw;
    }
    guard = false;
}

} // namespace zanth::gamehooks
