// Stand-in until game start lands: it does not yet require a chosen game nor call the game's
// thread-create callback. It looks the entry up through the host table's `get_function`.
#include "runtime/guest_thread_entry.h"

#include "runtime/host_table.h"
#include "vexil/context.h"

namespace vexil {

void run_guest_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer,
                            std::uint32_t argument) {
    vexil_context context{};
    context.r29 =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(stack_pointer)));
    context.r4 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(argument)));
    context.f_odd = reinterpret_cast<std::uint32_t*>(&context.f0) + 1;
    context.fr_mode = 0;
    const vexil_host_function_t function =
        host_function_table().get_function(static_cast<std::int32_t>(entry));
    function(rdram, &context);
}

} // namespace vexil
