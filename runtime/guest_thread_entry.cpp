// Stand-in until game start lands: it does not yet require a chosen game nor call the game's
// thread-create callback, and says so once. It looks the entry up through the host table's
// `get_function`.
#include "runtime/guest_thread_entry.h"

#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "vexil/context.h"

#include <cstdio>
#include <mutex>

namespace vexil {

void run_guest_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer,
                            std::uint32_t argument) {
    static std::once_flag noted;
    std::call_once(noted, [] {
        std::fprintf(stderr,
                     "[zanth] stand-in: guest threads start without the game's thread-create callback\n");
        std::fflush(stderr);
    });
    vexil_context context{};
    context.r29 = sign_extend(stack_pointer);
    context.r4 = sign_extend(argument);
    context.f_odd = reinterpret_cast<std::uint32_t*>(&context.f0) + 1;
    context.fr_mode = 0;
    const vexil_host_function_t function =
        host_function_table().get_function(static_cast<std::int32_t>(entry));
    function(rdram, &context);
}

} // namespace vexil
