// Host table entries of the message queue operations.
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/message_queue.h"

namespace vexil {

namespace {

// The capacity is passed on as signed, so a negative value reaches the queue as negative and
// leaves it without room. v0 is left unchanged, as there is no result.
void create_message_queue(std::uint8_t* rdram, vexil_context* ctx) {
    drovik::create_message_queue(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx),
                                 static_cast<std::int32_t>(get_arg2(rdram, ctx)));
}

// Takes the queue, the message and the flag from a0 to a2. The call may put the guest thread to
// sleep, so v0 is written only after it has resumed and the send is settled: 0 for success, -1 for
// failure.
void send_message(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx,
               drovik::send_message(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx), get_arg2(rdram, ctx)));
}

void jam_message(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx,
               drovik::jam_message(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx), get_arg2(rdram, ctx)));
}

// Here a1 is not a message but the guest address that receives one; 0 discards the message.
void receive_message(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx, drovik::receive_message(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx),
                                            get_arg2(rdram, ctx)));
}

// Each binding returns true, so none of the four is skipped by the && chain.
const bool message_entries_bound =
    bind_host_function(&vexil_host_table::osCreateMesgQueue_vexil, &create_message_queue) &&
    bind_host_function(&vexil_host_table::osSendMesg_vexil, &send_message) &&
    bind_host_function(&vexil_host_table::osJamMesg_vexil, &jam_message) &&
    bind_host_function(&vexil_host_table::osRecvMesg_vexil, &receive_message);

} // namespace
} // namespace vexil
