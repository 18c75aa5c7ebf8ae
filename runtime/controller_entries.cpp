// Host table entries of the game's controllers and Rumble Pak (osCont*, osMotor*).

#include "runtime/controller_bridge.h"
#include "runtime/controller_records.h"
#include "runtime/guest_range.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <array>

namespace vexil {

namespace {

namespace rec = drovik::input::records;

// Only ports that answered are written: a port that stops answering keeps its last record.
void osContGetReadData_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t records = get_arg0(rdram, ctx);
    // The range covers all four records even when fewer ports are enabled, and a bad pointer
    // returns before the host is asked for input.
    if (!guest_range_valid(records, drovik::input::max_controllers * rec::pad_size)) return;
    std::array<drovik::input::PadValue, drovik::input::max_controllers> pads;
    drovik::input::get_read_data(pads);
    for (std::uint32_t port = 0; port < pads.size(); ++port) {
        const drovik::input::PadValue& pad = pads[port];
        // The old error byte stays as well, so a port that answered before still looks error-free
        // to the game.
        if (pad.error != rec::error_none) continue;
        const std::uint32_t record = records + port * rec::pad_size;
        guest::write_u16(rdram, record + rec::pad_buttons, pad.buttons);
        // A negative stick value keeps its two's complement byte: -80 is stored as 0xB0.
        guest::write_u8(rdram, record + rec::pad_stick_x, static_cast<std::uint8_t>(pad.stick.x));
        guest::write_u8(rdram, record + rec::pad_stick_y, static_cast<std::uint8_t>(pad.stick.y));
        guest::write_u8(rdram, record + rec::pad_error, rec::error_none);
    }
}

void osContInit_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    std::uint8_t presence = 0;
    drovik::input::init(rdram, presence, get_arg2(rdram, ctx));
    // Checked separately from the status records, so a bad presence pointer costs only this byte
    // and the call still returns 0.
    if (guest_range_valid(get_arg1(rdram, ctx), 1)) guest::write_u8(rdram, get_arg1(rdram, ctx), presence);
    set_return(ctx, 0);
}

// The queue argument of both is the one the game registered for the serial event; the message goes there.
void osContStartQuery_vexil(std::uint8_t*, vexil_context* ctx) {
    // No port is asked and no record is written here; only the completion message goes out.
    set_return(ctx, drovik::input::start_query());
}

void osContStartReadData_vexil(std::uint8_t*, vexil_context* ctx) {
    // The pad values are collected later, by osContGetReadData_vexil.
    set_return(ctx, drovik::input::start_read());
}

void osMotorInit_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    // The arguments are the queue, the pak record and the channel, in that order.
    set_return(ctx, drovik::input::motor_init(rdram, get_arg0(rdram, ctx), get_arg1(rdram, ctx),
                                              get_arg2(rdram, ctx)));
}

void osMotorStart_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    // Here the pak record is the first argument, not the second as in osMotorInit_vexil. It must
    // have passed motor_init, or the call returns the not-initialised code.
    set_return(ctx, drovik::input::motor_set(rdram, get_arg0(rdram, ctx), true));
}

void osMotorStop_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    set_return(ctx, drovik::input::motor_set(rdram, get_arg0(rdram, ctx), false));
}

// Initialising this constant does the binding as a side effect. The chain stops at the first bind
// that returns false, which would leave the entries after it unbound.
const bool controller_entries_bound =
    bind_host_function(&vexil_host_table::osContGetReadData_vexil, &osContGetReadData_vexil) &&
    bind_host_function(&vexil_host_table::osContInit_vexil, &osContInit_vexil) &&
    bind_host_function(&vexil_host_table::osContStartQuery_vexil, &osContStartQuery_vexil) &&
    bind_host_function(&vexil_host_table::osContStartReadData_vexil, &osContStartReadData_vexil) &&
    bind_host_function(&vexil_host_table::osMotorInit_vexil, &osMotorInit_vexil) &&
    bind_host_function(&vexil_host_table::osMotorStart_vexil, &osMotorStart_vexil) &&
    bind_host_function(&vexil_host_table::osMotorStop_vexil, &osMotorStop_vexil);

} // namespace

} // namespace vexil
