/*
 * Answers controller and Rumble Pak calls from the host's callbacks and writes the results into
 * guest records or pad values. Queries and reads share an atomic port count, which init sets back
 * to four. The start calls post the serial message without fetching any pad or device data; that
 * happens when the game collects the result. motor_init leaves the port and an initialised flag in
 * the pak record, and motor_set depends on both before it passes rumble to the host.
 */
#include "runtime/controller_bridge.h"

#include "runtime/controller_records.h"
#include "runtime/events.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/runtime_callbacks.h"

#include <algorithm>
#include <atomic>

namespace drovik::input {

namespace {

namespace rec = records;
using vexil::guest::read_u32;
using vexil::guest::write_u16;
using vexil::guest::write_u32;
using vexil::guest::write_u8;

constexpr std::uint32_t device_controller = 1;
constexpr std::uint32_t accessory_none = 0;
constexpr std::uint32_t accessory_rumble_pak = 1;

// Relaxed ordering is enough, because the count stands alone and guards no other data.
std::atomic<std::uint32_t> controller_count{max_controllers};

// The part of the pak record written here.
constexpr std::uint32_t pak_record_span = rec::pak_active_bank + 1;

// Channels come from game memory; only the console's four ports reach the host.
bool valid_port(std::uint32_t channel) {
    // The channel is unsigned, so a negative number from the game becomes a large one and fails
    // too.
    return channel < max_controllers;
}

} // namespace

std::int32_t init(std::uint8_t* rdram, std::uint8_t& presence, std::uint32_t status_records) {
    controller_count.store(max_controllers, std::memory_order_relaxed);
    query(rdram, presence, status_records);
    return 0;
}

void query(std::uint8_t* rdram, std::uint8_t& presence, std::uint32_t status_records) {
    presence = 0;
    const auto device_info = callbacks().get_connected_device_info;
    const std::uint32_t count = channel_count();
    // Records that would leave guest memory are not written; the ports are still asked.
    const bool writable = vexil::guest_range_valid(status_records, count * rec::status_size);
    for (std::uint32_t port = 0; port < count; ++port) {
        const std::uint32_t record = status_records + port * rec::status_size;
        // Without a callback each port counts as empty, and the game sees no controllers rather
        // than stale ones.
        const connected_device_info_t info =
            device_info ? device_info(static_cast<int>(port)) : connected_device_info_t{0, 0};
        // Devices at ports 0 and 2 give 1 | 4 = 5.
        if (info.device != 0) presence = static_cast<std::uint8_t>(presence | (1u << port));
        if (!writable) continue;
        if (info.device == 0) {
            // Only the error byte is written here; the record's type and status keep their earlier
            // contents.
            write_u8(rdram, record + rec::status_error, rec::error_no_response);
            continue;
        }
        // A device other than a controller gets type 0, yet it still has its presence bit and
        // error-free status.
        write_u16(rdram, record + rec::status_type,
                  info.device == device_controller ? rec::type_standard_controller : std::uint16_t{0});
        write_u8(rdram, record + rec::status_status, info.accessory != accessory_none ? 1 : 0);
        write_u8(rdram, record + rec::status_error, rec::error_none);
    }
}

void get_query(std::uint8_t* rdram, std::uint32_t status_records) {
    std::uint8_t presence = 0;
    query(rdram, presence, status_records);
}

std::int32_t start_query() {
    events::post_si_done();
    return 0;
}

std::int32_t start_read() {
    // Polling comes before the message, since the game may fetch the pads as soon as that arrives.
    if (callbacks().poll_input) callbacks().poll_input();
    events::post_si_done();
    return 0;
}

void get_read_data(std::array<PadValue, max_controllers>& pads) {
    const auto get_input = callbacks().get_input;
    const std::uint32_t count = channel_count();
    for (std::uint32_t port = 0; port < max_controllers; ++port) {
        PadValue& pad = pads[port];
        pad = PadValue{};
        // The error is preset, so ports at or above the count and ports whose callback is absent
        // or fails need no branch of their own.
        pad.error = rec::error_no_response;
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        // The callback fills locals, so whatever it wrote before failing does not reach the pad.
        if (port < count && get_input && get_input(static_cast<int>(port), &buttons, &x, &y)) {
            pad.buttons = buttons;
            pad.stick = map_stick(x, y);
            pad.error = rec::error_none;
        }
    }
}

std::int32_t set_channel_count(std::uint32_t count) {
    // The mask comes before the cap: 0x102 becomes 2, 0xFF becomes 4 and 0x100 becomes 0, which
    // disables all ports.
    controller_count.store(std::min<std::uint32_t>(count & 0xFF, max_controllers), std::memory_order_relaxed);
    return 0;
}

std::uint32_t channel_count() {
    return controller_count.load(std::memory_order_relaxed);
}

std::int32_t motor_init(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t pak, std::uint32_t channel) {
    if (!vexil::guest_range_valid(pak, pak_record_span)) return rec::pak_controller_failure;
    write_u32(rdram, pak + rec::pak_queue, queue);
    write_u32(rdram, pak + rec::pak_channel, channel);
    write_u8(rdram, pak + rec::pak_active_bank, 0xFF);
    // Cleared before the host is asked, so each failure below leaves the pak uninitialised and
    // motor_set refuses it.
    write_u32(rdram, pak + rec::pak_status, 0);
    const auto device_info = callbacks().get_connected_device_info;
    if (!device_info || !valid_port(channel)) return rec::pak_controller_failure;
    const connected_device_info_t info = device_info(static_cast<int>(channel));
    if (info.device != device_controller) return rec::pak_controller_failure;
    if (info.accessory == accessory_none) return rec::pak_no_pak;
    if (info.accessory != accessory_rumble_pak) return rec::pak_wrong_device;
    write_u32(rdram, pak + rec::pak_status, rec::pak_motor_initialised);
    return rec::pak_ok;
}

std::int32_t motor_set(std::uint8_t* rdram, std::uint32_t pak, bool on) {
    // The range test has to come first, because the status word is read from that same record.
    if (!vexil::guest_range_valid(pak, pak_record_span) ||
        (read_u32(rdram, pak + rec::pak_status) & rec::pak_motor_initialised) == 0) {
        return rec::pak_not_initialised;
    }
    const std::uint32_t channel = read_u32(rdram, pak + rec::pak_channel);
    // The channel is read back from guest memory, where the game may have changed it since
    // motor_init, so it is checked again.
    if (!valid_port(channel)) return rec::pak_controller_failure;
    // A host without rumble support still reports success to the game.
    if (callbacks().set_rumble) callbacks().set_rumble(static_cast<int>(channel), on);
    return rec::pak_ok;
}

} // namespace drovik::input
