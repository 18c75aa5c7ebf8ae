#include "runtime/guest_thread_entry.h"

#include "runtime/game_registry.h"
#include "runtime/game_status.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "vexil/context.h"

namespace vexil {

void run_guest_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer,
                            std::uint32_t argument) {
    const GameEntry* game = find_game(current_game_id());
    vexil_context context{};
    context.r29 = sign_extend(stack_pointer);
    context.r4 = sign_extend(argument);
    context.f_odd = reinterpret_cast<std::uint32_t*>(&context.f0) + 1;
    context.fr_mode = 0;
    if (game != nullptr && game->thread_create_callback != nullptr) {
        game->thread_create_callback(rdram, &context);
    }
    const vexil_host_function_t function =
        host_function_table().get_function(static_cast<std::int32_t>(entry));
    function(rdram, &context);
}

} // namespace vexil
