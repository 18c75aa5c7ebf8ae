// The game's controller query (osContGetQuery) with the Controller Pak's card bits added: the console
// query fills the status records, and the pak side marks the ports whose pak is plugged in.

#include "runtime/controller_bridge.h"
#include "runtime/controller_pak.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

namespace vexil {

namespace {

void zanth_cont_get_query(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t status_records = get_arg0(rdram, ctx);
    drovik::input::get_query(rdram, status_records);
    zanth::pak::add_card_bits(rdram, status_records);
}

const bool controller_query_entry_bound =
    bind_host_function(&vexil_host_table::zanth_cont_get_query, &zanth_cont_get_query);

} // namespace

} // namespace vexil
