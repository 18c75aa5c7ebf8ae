/*
 * Puts a fake host input layer behind the controller entries of the host function table and checks
 * the records they write to guest memory. The callbacks answer from one global FakeInput and note
 * what they were asked, so a test fills it in, calls an entry through the shared `ctx`, then
 * checks memory, r2 and the notes. Callbacks, channel count, launch options and event
 * registrations outlive a test, so whatever a test changes has to be put back. The stick mapping
 * is tested by itself, without guest memory.
 */
#include "host/launch_options.h"
#include "runtime/controller_bridge.h"
#include "runtime/events.h"
#include "runtime/external_messages.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"
#include "runtime/message_queue.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/stick_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace controller_bridge_test {

using vexil::guest::read_s8;
using vexil::guest::read_u16;
using vexil::guest::read_u32;
using vexil::guest::read_u8;

struct PortState {
    bool answers = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Asked ports and rumble calls are kept in call order, so a test can check their sequence as well
// as their number.
struct FakeInput {
    std::array<drovik::input::connected_device_info_t, 4> devices{};
    std::array<PortState, 4> ports{};
    std::vector<int> asked_ports;
    std::vector<std::pair<int, bool>> rumble;
    int info_calls = 0;
    int polls = 0;
};
// Global so that the callbacks below, which capture nothing, can reach it. SetUp resets it for
// each fixture test.
FakeInput fake;

const drovik::input::callbacks_t fake_callbacks{
    [] { ++fake.polls; },
    [](int port, std::uint16_t* buttons, float* x, float* y) {
        fake.asked_ports.push_back(port);
        const PortState& state = fake.ports[static_cast<std::size_t>(port)];
        // Returns before touching the outputs, so the bridge has to go by the result and not by
        // the values.
        if (!state.answers) return false;
        *buttons = state.buttons;
        *x = state.x;
        *y = state.y;
        return true;
    },
    [](int port, bool on) { fake.rumble.emplace_back(port, on); },
    [](int port) {
        ++fake.info_calls;
        return fake.devices[static_cast<std::size_t>(port)];
    },
};

constexpr std::uint32_t status_array = 0x8030'0000u;
// Lies beyond the four 4-byte status records and at an odd address, so the byte must be written
// without touching its neighbours.
constexpr std::uint32_t presence_byte = 0x8030'0103u;
constexpr std::uint32_t pad_array = 0x8031'0000u;
constexpr std::uint32_t pak = 0x8032'0000u;

class ControllerBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = vexil::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        fake = FakeInput{};
        drovik::input::set_callbacks(fake_callbacks);
    }
    void TearDown() override {
        drovik::input::set_callbacks({});
        drovik::input::set_channel_count(4);
        // TearDown runs even when SetUp failed, and `rdram` is null if the reservation did.
        if (rdram) vexil::release_guest_memory(rdram);
    }
    // One context serves the whole test, so registers keep their values from call to call; some
    // tests set r4 once and call twice.
    void call(vexil_host_function_t entry) { entry(rdram, &ctx); }

    // Passes the queue, the presence byte and the status array in r4 to r6. r2 starts non-zero, so
    // the zero checked afterwards was really returned.
    void cont_init() {
        ctx.r4 = 0x8040'0000u;
        ctx.r5 = presence_byte;
        ctx.r6 = status_array;
        ctx.r2 = 0x77;
        call(table.osContInit_vexil);
        EXPECT_EQ(ctx.r2, 0u);
    }
    // The result is read back from r2 as a signed 32-bit code.
    std::int32_t motor(vexil_host_function_t entry, std::uint32_t a0, std::uint32_t a1 = 0,
                       std::uint32_t a2 = 0) {
        ctx.r4 = a0;
        ctx.r5 = a1;
        ctx.r6 = a2;
        call(entry);
        return static_cast<std::int32_t>(ctx.r2);
    }
    void read_pads() {
        ctx.r4 = pad_array;
        ctx.r2 = 0x5555;
        call(table.osContGetReadData_vexil);
        EXPECT_EQ(ctx.r2, 0x5555u) << "v0 stays as the caller left it";
    }

    std::uint8_t* rdram = nullptr;
    vexil_context ctx{};
    const vexil_host_table& table = vexil::host_function_table();
};

TEST(StickGate, MapsTheHostStickOntoTheOctagon) {
    struct Case {
        float x, y;
        int expected_x, expected_y;
    };
    const float diagonal = 0.70710678f;
    // An axis reaches 82, but the diagonal reaches 69 on both axes and not 82 * 0.707 = 58,
    // because the gate is an octagon and not a circle. {3, 3} is first shortened to {0.707, 0.707}
    // and so also gives 69. An infinite component counts as rest, like NAN.
    const Case cases[] = {
        {diagonal, diagonal, 69, 69}, // full deflection on a diagonal
        {-diagonal, -diagonal, -69, -69},
        {0.0f, 0.0f, 0, 0},  // at rest
        {1.0f, 0.0f, 82, 0}, // along an axis
        {0.0f, -1.0f, 0, -82},
        {3.0f, 3.0f, 69, 69}, // longer than 1: the unit vector in its direction
        {-2.0f, 0.0f, -82, 0},
        {0.5f, 0.0f, 41, 0}, // half way
        {NAN, 0.5f, 0, 0},   // no number: at rest
        {INFINITY, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const drovik::input::StickPosition stick = drovik::input::map_stick(c.x, c.y);
        EXPECT_EQ(stick.x, c.expected_x) << c.x << ", " << c.y;
        EXPECT_EQ(stick.y, c.expected_y) << c.x << ", " << c.y;
    }
}

TEST_F(ControllerBridgeTest, InitFillsTheStatusRecordsAndThePresenceBits) {
    // The pairs are device and accessory. Port 2 holds a device that is not a controller, and port
    // 3 a controller with an accessory number other than the Rumble Pak's 1.
    fake.devices = {{{1, 1}, {0, 0}, {2, 0}, {1, 7}}};
    // Port 1 has nothing: only its error changes.
    vexil::guest::write_u16(rdram, status_array + 4, 0xAAAA);
    vexil::guest::write_u8(rdram, status_array + 6, 0x55);
    cont_init();
    // Bit n stands for port n. Port 2 sets its bit although its type is reported as 0, so presence
    // means that something is plugged in, not that it is a controller.
    EXPECT_EQ(read_u8(rdram, presence_byte), 0b1101);
    struct Record {
        std::uint16_t type;
        std::uint8_t status;
        std::uint8_t error;
    };
    // A record is a 16-bit type, a status byte and an error byte at offset 3. Port 1 keeps the two
    // marks written above and gets just its error, 8.
    const Record expected[] = {{5, 1, 0}, {0xAAAA, 0x55, 8}, {0, 0, 0}, {5, 1, 0}};
    for (std::uint32_t port = 0; port < 4; ++port) {
        const std::uint32_t record = status_array + 4 * port;
        EXPECT_EQ(read_u16(rdram, record), expected[port].type) << port;
        EXPECT_EQ(read_u8(rdram, record + 2), expected[port].status) << port;
        EXPECT_EQ(read_u8(rdram, record + 3), expected[port].error) << port;
    }
}

TEST_F(ControllerBridgeTest, WithoutTheDeviceCallbackNoPortAnswers) {
    drovik::input::set_callbacks({});
    // Starts with all bits set, so the zero read below proves that the byte is written even when
    // no port answers.
    vexil::guest::write_u8(rdram, presence_byte, 0xFF);
    cont_init();
    EXPECT_EQ(read_u8(rdram, presence_byte), 0);
    for (std::uint32_t port = 0; port < 4; ++port) EXPECT_EQ(read_u8(rdram, status_array + 4 * port + 3), 8);
}

TEST_F(ControllerBridgeTest, RumblePakCodes) {
    struct Case {
        drovik::input::connected_device_info_t info;
        std::uint32_t channel;
        std::int32_t code;
        std::uint32_t status;
    };
    const Case cases[] = {
        {{1, 1}, 2, 0, 8},  // a controller with a Rumble Pak
        {{1, 0}, 2, 1, 0},  // no pak
        {{1, 2}, 2, 11, 0}, // another accessory
        {{0, 1}, 2, 4, 0},  // no controller
        {{3, 1}, 2, 4, 0},  // not a controller
        {{1, 1}, 7, 4, 0},  // no such port: the host is not asked
    };
    for (const Case& c : cases) {
        fake.devices.fill(c.info);
        fake.info_calls = 0;
        // Starts as all ones, so both possible outcomes, 8 and 0, must have been written by the
        // call.
        vexil::guest::write_u32(rdram, pak, 0xFFFF'FFFF);
        EXPECT_EQ(motor(table.osMotorInit_vexil, 0x8040'0000u, pak, c.channel), c.code)
            << c.info.device << "/" << c.info.accessory;
        EXPECT_EQ(read_u32(rdram, pak), c.status);
        // Queue, channel and the byte at 0x65 are filled in for the failing rows too; it is the
        // status word that tells them apart.
        EXPECT_EQ(read_u32(rdram, pak + 4), 0x8040'0000u);
        EXPECT_EQ(read_u32(rdram, pak + 8), c.channel);
        EXPECT_EQ(read_u8(rdram, pak + 0x65), 0xFF);
        EXPECT_EQ(fake.info_calls, c.channel < 4 ? 1 : 0);
    }

    // Without a device callback the answer is the same 4 as for an empty port.
    drovik::input::set_callbacks({});
    EXPECT_EQ(motor(table.osMotorInit_vexil, 0x8040'0000u, pak, 0), 4);
}

TEST_F(ControllerBridgeTest, TheMotorRunsOnlyOnceInitialised) {
    // The motor entries look at the status word in guest memory. Zero there means not initialised,
    // so start answers 5 and the host is not called.
    vexil::guest::write_u32(rdram, pak, 0);
    EXPECT_EQ(motor(table.osMotorStart_vexil, pak), 5);
    EXPECT_TRUE(fake.rumble.empty());

    fake.devices.fill({1, 1});
    // Start and stop receive just the pak's address, so the port 3 seen by the host must come from
    // the record that init filled in.
    ASSERT_EQ(motor(table.osMotorInit_vexil, 0x8040'0000u, pak, 3), 0);
    EXPECT_EQ(motor(table.osMotorStart_vexil, pak), 0);
    EXPECT_EQ(motor(table.osMotorStop_vexil, pak), 0);
    EXPECT_EQ(fake.rumble, (std::vector<std::pair<int, bool>>{{3, true}, {3, false}}));
}

TEST_F(ControllerBridgeTest, ReadsWritePadsOfPortsThatAnswerAndKeepTheOthers) {
    cont_init();
    // Pad records are 6 bytes long: buttons at 0, stick x and y at 2 and 3, error at 4. Port 1
    // therefore starts at 6 and port 3 at 3 * 6 = 18.
    fake.ports[0] = {true, 0x8000, 0.70710678f, 0.70710678f};
    fake.ports[1] = {true, 0x0101, -1.0f, 0.0f};
    // Port 3 never answers: its record stays as the game left it.
    vexil::guest::write_u16(rdram, pad_array + 18, 0xBEEF);
    vexil::guest::write_u8(rdram, pad_array + 20, 0x12);
    vexil::guest::write_u8(rdram, pad_array + 21, 0x34);
    vexil::guest::write_u8(rdram, pad_array + 22, 0x56);
    read_pads();
    EXPECT_EQ(read_u16(rdram, pad_array), 0x8000);
    EXPECT_EQ(read_s8(rdram, pad_array + 2), 69);
    EXPECT_EQ(read_s8(rdram, pad_array + 3), 69);
    EXPECT_EQ(read_u8(rdram, pad_array + 4), 0);
    EXPECT_EQ(read_u16(rdram, pad_array + 6), 0x0101);
    EXPECT_EQ(read_s8(rdram, pad_array + 8), -82);
    EXPECT_EQ(read_s8(rdram, pad_array + 9), 0);
    EXPECT_EQ(read_u16(rdram, pad_array + 18), 0xBEEF);
    EXPECT_EQ(read_u8(rdram, pad_array + 20), 0x12);
    EXPECT_EQ(read_u8(rdram, pad_array + 21), 0x34);
    EXPECT_EQ(read_u8(rdram, pad_array + 22), 0x56);

    // Port 1 stops answering: it keeps its last record, error included.
    fake.ports[1] = {false, 0xFFFF, 1.0f, 1.0f};
    fake.ports[0].buttons = 0x0001;
    read_pads();
    EXPECT_EQ(read_u16(rdram, pad_array), 0x0001);
    EXPECT_EQ(read_u16(rdram, pad_array + 6), 0x0101);
    EXPECT_EQ(read_s8(rdram, pad_array + 8), -82);
    EXPECT_EQ(read_u8(rdram, pad_array + 10), 0);

    // With two controllers, only ports 0 and 1 are asked.
    drovik::input::set_channel_count(0x102);
    // The count is kept as a byte: 0x102 becomes 2.
    EXPECT_EQ(drovik::input::channel_count(), 2u);
    fake.asked_ports.clear();
    read_pads();
    EXPECT_EQ(fake.asked_ports, (std::vector<int>{0, 1}));
}

TEST_F(ControllerBridgeTest, TheQueryEntryAddsThePaksCardBits) {
    // Ports 0 to 2 hold controllers for which the host reports no accessory, so a status of 1
    // below is added by the query entry itself. Port 3 is empty and gets the error 8 at offset 4 *
    // 3 + 3 = 15.
    fake.devices = {{{1, 0}, {1, 0}, {1, 0}, {0, 0}}};
    ctx.r4 = status_array;
    call(table.zanth_cont_get_query);
    // The first two ports hold Controller Paks; the others show the console query alone.
    const std::uint8_t expected_status[] = {1, 1, 0};
    for (std::uint32_t port = 0; port < 3; ++port) {
        EXPECT_EQ(read_u16(rdram, status_array + 4 * port), 5) << port;
        EXPECT_EQ(read_u8(rdram, status_array + 4 * port + 2), expected_status[port]) << port;
        EXPECT_EQ(read_u8(rdram, status_array + 4 * port + 3), 0) << port;
    }
    EXPECT_EQ(read_u8(rdram, status_array + 15), 8);

    // With this option the first port's card bit is gone. It is reset right after the call because
    // the options belong to the process; r4 still holds the status array.
    zanth::mutable_launch_options().no_pak = true;
    call(table.zanth_cont_get_query);
    zanth::mutable_launch_options().no_pak = false;
    EXPECT_EQ(read_u8(rdram, status_array + 2), 0);
}

TEST_F(ControllerBridgeTest, RecordsOutsideGuestMemoryAreLeftAlone) {
    fake.devices.fill({1, 1});
    fake.ports[0] = {true, 0x8000, 0.0f, 0.0f};
    // Too little room for the records tested here: four status records take 16 bytes and would end
    // 4 bytes past writable memory, and four pad records take 24.
    constexpr std::uint32_t near_end = 0x9FFF'FFF4u; // 12 bytes before the end
    // Status records running past the end: the ports are asked, only the presence byte is written.
    ctx.r4 = 0;
    ctx.r5 = presence_byte;
    ctx.r6 = near_end;
    call(table.osContInit_vexil);
    EXPECT_EQ(read_u8(rdram, presence_byte), 0b1111);
    // Now the presence byte itself lies just past the end. No value is checked; the call has to
    // return without touching that address.
    ctx.r5 = 0xA000'0000u;
    call(table.osContInit_vexil);

    // One address too near the end, one below the guest window, and one where adding an offset in
    // 32 bits wraps round to zero. Init reports 4 and start 5, as for a missing controller and an
    // uninitialised pak.
    for (std::uint32_t address : {near_end, 0x0000'1000u, 0xFFFF'FFFFu}) {
        ctx.r4 = address;
        call(table.osContGetReadData_vexil);
        EXPECT_EQ(motor(table.osMotorInit_vexil, 0, address, 0), 4);
        EXPECT_EQ(motor(table.osMotorStart_vexil, address), 5);
    }
    EXPECT_TRUE(fake.rumble.empty());
    // The 12 bytes that would have fitted stay untouched as well: a record array is written whole
    // or not at all.
    EXPECT_EQ(read_u32(rdram, near_end), 0u);
}

TEST_F(ControllerBridgeTest, StartingAQueryOrAReadPostsTheSerialMessage) {
    constexpr std::uint32_t queue = 0x8050'0000u;
    constexpr std::uint32_t messages = 0x8050'0100u;
    constexpr std::uint32_t received = 0x8050'0200u;
    drovik::create_message_queue(rdram, queue, messages, 4);
    // Event 5 is the serial one; both calls below must post its message to this queue.
    drovik::events::set_event_message(5, queue, 0x5151);

    ctx.r4 = queue;
    ctx.r2 = 9;
    call(table.osContStartQuery_vexil);
    EXPECT_EQ(ctx.r2, 0u);
    // Starting a query leaves the host's input alone, while starting a read polls it once.
    EXPECT_EQ(fake.polls, 0);
    ctx.r2 = 9;
    call(table.osContStartReadData_vexil);
    EXPECT_EQ(ctx.r2, 0u);
    EXPECT_EQ(fake.polls, 1);

    drovik::dequeue_external_messages(rdram);
    std::vector<std::uint32_t> got;
    while (drovik::dequeue_guest_message(rdram, queue, received, false))
        got.push_back(read_u32(rdram, received));
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x5151, 0x5151}));
    // The registration belongs to the process and must not go on naming a queue in memory that
    // TearDown releases.
    drovik::events::set_event_message(5, 0, 0);

    // Without a poll callback the read still posts.
    drovik::input::set_callbacks({});
    call(table.osContStartReadData_vexil);
}

TEST_F(ControllerBridgeTest, WithoutTheInputCallbackNoPadIsWritten) {
    drovik::input::set_callbacks({});
    // The mark covers port 0's buttons and stick bytes, so a write to any of them would show.
    vexil::guest::write_u32(rdram, pad_array, 0x1234'5678);
    read_pads();
    EXPECT_EQ(read_u32(rdram, pad_array), 0x1234'5678u);
}

} // namespace controller_bridge_test
