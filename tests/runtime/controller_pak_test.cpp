/*
 * Drives the Controller Pak calls the way a game does: arguments go into guest registers and guest
 * stack, a host table entry runs, and the checks read back the result code, guest memory and the
 * image file on disk. The fixture points the save folder at a scratch folder and drops loaded paks
 * between tests, so init has to come first in a test to create or load the file. Later calls
 * change the pak in memory and write the whole image again through a temporary file. The last
 * fixture holds a write open on a second thread to test how the end of a run waits for it.
 */
#include "host/launch_options.h"
#include "runtime/controller_pak.h"
#include "runtime/controller_pak_image.h"
#include "runtime/controller_pak_store.h"
#include "runtime/controller_pak_write_hold.h"
#include "runtime/error_handling.h"
#include "runtime/guest_memory.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"
#include "runtime/runtime_callbacks.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace controller_pak_test {

namespace fs = std::filesystem;
namespace guest = vexil::guest;
namespace pak = zanth::pak;

// Guest addresses spaced far enough apart that the stack arguments, the pak record, the outputs,
// the names and the data buffer don't overlap.
constexpr std::uint32_t stack = 0x8010'0000u;
constexpr std::uint32_t record = 0x8020'0000u;
constexpr std::uint32_t out_a = 0x8020'1000u;
constexpr std::uint32_t out_b = 0x8020'1004u;
constexpr std::uint32_t name_address = 0x8020'2000u;
constexpr std::uint32_t extension_address = 0x8020'2100u;
constexpr std::uint32_t buffer = 0x8030'0000u;
constexpr std::uint32_t company = 0x3431; // "41"
constexpr std::uint32_t game_code = 0x4E5A4C45;

// The formatted image written out byte by byte from the layout of a fresh pak.
pak::Image golden_formatted_image() {
    // Built without calling any pak code, so that an error in pak::format cannot hide by appearing
    // on both sides of the comparison.
    pak::Image image{};
    image[0] = 0x81;
    for (int i = 1; i < 32; ++i) image[i] = static_cast<std::uint8_t>(i);
    // The last two words are checksums: the 14 big-endian words before them add up to 0x2652C,
    // kept as 0x652C, and 0xFFF2 - 0x652C gives 0x9AC6.
    const std::uint8_t identity[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13, 0,    0,   0,
                                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
                                       0,    0,    0,    1,    1,    0,    0x65, 0x2C, 0x9A, 0xC6};
    // Four copies of the same identity block, at blocks 1, 3, 4 and 6 of 32 bytes.
    for (std::size_t at : {0x20u, 0x60u, 0x80u, 0xC0u})
        std::copy(std::begin(identity), std::end(identity), image.begin() + at);
    // Two bytes per page: 0x0003 marks a free page. The first entry holds the table's checksum
    // instead: pages 5 to 127 are 123 entries of 3, which add up to 369 = 0x171, and the low byte
    // 0x71 is kept.
    for (std::size_t at = 0x100; at < 0x200; at += 2) image[at + 1] = 0x03;
    image[0x100] = 0x00;
    image[0x101] = 0x71;
    // The second page table is an exact copy of the first, checksum included.
    std::copy_n(image.begin() + 0x100, 0x100, image.begin() + 0x200);
    return image;
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    const std::string text = read_whole_file(path);
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> image_bytes(const pak::Image& image) {
    return {image.begin(), image.end()};
}

// A file of the wrong size fails the test but is still copied as far as it goes, with zeros after
// it, so the checks that follow can run without reading past the end.
pak::Image image_on_disk(const fs::path& path) {
    pak::Image image{};
    const std::vector<std::uint8_t> bytes = bytes_of(path);
    EXPECT_EQ(bytes.size(), image.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
}

// Read by device_info at the time of the call, so a test can plug in the second controller between
// two calls. SetUp puts it back to false.
bool port_two_connected = false;
drovik::input::connected_device_info_t device_info(int port) {
    return {port == 0 || (port == 1 && port_two_connected) ? 1u : 0u, 0u};
}

// Gives each test its own guest memory, save folder and unloaded paks, and wraps the longer calls.
// Result codes the tests expect: 0 done, 1 no pak, 5 bad request or not found, 7 too few free
// pages, 8 note table full, 9 note exists already.
class ControllerPak : public ::testing::Test {
protected:
    void SetUp() override {
        rdram = vexil::reserve_guest_memory();
        ASSERT_NE(rdram, nullptr);
        zanth::LaunchOptions& options = zanth::mutable_launch_options();
        // Launch options belong to the whole process; TearDown puts this copy back so that later
        // tests don't see the scratch folder.
        saved_options = options;
        options.save_dir = scratch.path() / "saves";
        options.no_pak = false;
        options.rumble_pak = false;
        port_two_connected = false;
        // With no input callbacks set the first port still counts as having a pak, which the tests
        // that start with init(0) rely on.
        drovik::input::set_callbacks({});
        // Drops images an earlier test left in memory, so the next init has to look at this test's
        // own folder.
        pak::unload_all();
        for (int i = 0; i < 16; ++i)
            guest::write_u8(rdram, name_address + i, static_cast<std::uint8_t>('A' + i));
        // A note is found by company, game code, name and extension. The name here is the letters
        // A to P and the extension four zero bytes.
        for (int i = 0; i < 4; ++i) guest::write_u8(rdram, extension_address + i, 0);
    }
    void TearDown() override {
        // The hold goes first so that nothing below can stop in a test's hook.
        pak::set_write_hold(nullptr);
        pak::unload_all();
        drovik::input::set_callbacks({});
        zanth::mutable_launch_options() = saved_options;
        // GoogleTest runs TearDown even when the assertion in SetUp failed, so the memory may be
        // null here.
        if (rdram != nullptr) {
            EXPECT_TRUE(vexil::release_guest_memory(rdram));
        }
    }

    // Calls a table entry with a0-a3 and the stack arguments from the fifth on; returns r2.
    std::int32_t call(vexil_host_function_t function, std::initializer_list<std::uint32_t> arguments) {
        vexil_context ctx{};
        // Registers are 64 bits wide while guest addresses are 32, so values are sign-extended:
        // 0x80100000 becomes 0xFFFFFFFF80100000.
        ctx.r29 = vexil::sign_extend(stack);
        std::uint64_t* registers[] = {&ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7};
        std::size_t position = 0;
        for (std::uint32_t value : arguments) {
            if (position < 4) {
                *registers[position] = vexil::sign_extend(value);
            } else {
                // The first 16 bytes above the stack pointer are kept for the four register
                // arguments, so the fifth lands at +16. For allocate, the extension address goes
                // to +16, the size to +20 and the output address to +24.
                guest::write_u32(rdram, stack + 16 + 4 * (position - 4), value);
            }
            ++position;
        }
        function(rdram, &ctx);
        // Result codes are 32 bits, so the upper half of r2 is dropped.
        return static_cast<std::int32_t>(ctx.r2);
    }
    const vexil_host_table& table() const { return vexil::host_function_table(); }

    std::int32_t init(int channel) {
        // 0x80400000 is a plain marker address; the first init test expects to find it again at
        // record + 4.
        return call(table().osPfsInitPak_vexil, {0x8040'0000u, record, std::uint32_t(channel)});
    }
    std::int32_t allocate(std::int32_t size, std::uint32_t company_code = company,
                          std::uint32_t game = game_code) {
        // The new note's number is written to out_a, which free_bytes reuses, so read it before
        // calling that.
        return call(table().osPfsAllocateFile_vexil,
                    {record, company_code, game, name_address, extension_address,
                     static_cast<std::uint32_t>(size), out_a});
    }
    std::int32_t read_write(bool write, std::uint32_t note, std::int32_t offset, std::int32_t size,
                            std::uint32_t guest_buffer = buffer) {
        return call(table().osPfsReadWriteFile_vexil,
                    {record, note, write ? 1u : 0u, static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(size), guest_buffer});
    }
    std::int32_t free_bytes() {
        // A failing call is reported here, but the value returned is then whatever out_a held
        // before.
        EXPECT_EQ(call(table().osPfsFreeBlocks_vexil, {record, out_a}), 0);
        return guest::read_s32(rdram, out_a);
    }
    fs::path pak_file(int channel) const {
        // File names count from 1 while channels count from 0: channel 0 is zanth1_pak1.mpk.
        return scratch.path() / "saves" / ("zanth1_pak" + std::to_string(channel + 1) + ".mpk");
    }

    ScratchFolder scratch;
    zanth::LaunchOptions saved_options;
    std::uint8_t* rdram = nullptr;
};

TEST_F(ControllerPak, FormatsAFreshImageThatMatchesTheCardLayout) {
    pak::Image formatted{};
    pak::format(formatted);
    EXPECT_EQ(image_bytes(formatted), image_bytes(golden_formatted_image()));
}

TEST_F(ControllerPak, FirstInitCreatesTheFormattedImageAndFillsTheRecord) {
    ASSERT_EQ(init(0), 0);
    EXPECT_EQ(bytes_of(pak_file(0)), image_bytes(golden_formatted_image()));
    // The record layout is what the guest reads, so the offsets are spelled out: the word at 8 is
    // the channel, the 32-byte identity starts at 12 and the first 32 bytes of the image at 44.
    EXPECT_EQ(guest::read_u32(rdram, record + 0), 1u);
    EXPECT_EQ(guest::read_u32(rdram, record + 4), 0x8040'0000u);
    EXPECT_EQ(guest::read_u32(rdram, record + 8), 0u);
    EXPECT_EQ(guest::read_u8(rdram, record + 12), 0xFF);
    EXPECT_EQ(guest::read_u8(rdram, record + 12 + 31), 0xC6);
    EXPECT_EQ(guest::read_u8(rdram, record + 44), 0x81);
    EXPECT_EQ(guest::read_u8(rdram, record + 44 + 31), 31);
    // Positions are in blocks of 32 bytes: 8 and 16 are the page tables at 0x100 and 0x200, 24 is
    // the note table at 0x300. The 16 at offset 80 is the number of notes and 5 the first page a
    // note can use.
    const std::uint32_t words[][2] = {{76, 0}, {80, 16}, {84, 8}, {88, 16}, {92, 24}, {96, 5}};
    for (const auto& [offset, value] : words)
        EXPECT_EQ(guest::read_u32(rdram, record + offset), value) << offset;
    EXPECT_EQ(guest::read_u8(rdram, record + 100), 1);
    EXPECT_EQ(guest::read_u8(rdram, record + 101), 0);

    EXPECT_EQ(call(table().osPfsNumFiles_vexil, {record, out_a, out_b}), 0);
    EXPECT_EQ(guest::read_s32(rdram, out_a), 16);
    EXPECT_EQ(guest::read_s32(rdram, out_b), 0);
    // The image has 128 pages of 256 bytes and the first five are system pages, which leaves 123.
    EXPECT_EQ(free_bytes(), 123 * 256);
}

TEST_F(ControllerPak, AllocatesWritesReadsAndDeletesNotes) {
    ASSERT_EQ(init(0), 0);
    // 300 bytes are rounded up to two pages, so the chain must be page 5, then page 6, then the
    // end mark, and 123 - 2 = 121 pages stay free.
    ASSERT_EQ(allocate(300), 0);
    EXPECT_EQ(guest::read_s32(rdram, out_a), 0);
    pak::Image disk = image_on_disk(pak_file(0));
    EXPECT_EQ(pak::page_entry(disk, 5), 6);
    EXPECT_EQ(pak::page_entry(disk, 6), pak::page_last);
    // Changing the chain must also renew the checksum, and the copy at 0x200 has to follow in the
    // same write.
    EXPECT_NE(disk[0x101], 0x71);
    EXPECT_TRUE(std::equal(disk.begin() + 0x100, disk.begin() + 0x200, disk.begin() + 0x200));
    EXPECT_EQ(allocate(300), 9) << "same identity twice";
    EXPECT_EQ(free_bytes(), 121 * 256);

    // Find it again by its identity; an unknown name is not found.
    EXPECT_EQ(call(table().osPfsFindFile_vexil,
                   {record, company, game_code, name_address, extension_address, out_b}),
              0);
    EXPECT_EQ(guest::read_s32(rdram, out_b), 0);
    // A name address of 0 does not match the stored name, and the output is set to -1 rather than
    // left at the 0 of the search before.
    EXPECT_EQ(call(table().osPfsFindFile_vexil, {record, company, game_code, 0, extension_address, out_b}),
              5);
    EXPECT_EQ(guest::read_s32(rdram, out_b), -1);

    // 64 bytes across the end of the first page land on both pages of the chain.
    for (int i = 0; i < 64; ++i) guest::write_u8(rdram, buffer + i, static_cast<std::uint8_t>(0x40 + i));
    // Pages hold 256 bytes, so 224 to 255 fill the end of page 5 with 32 bytes and the other 32 go
    // to the start of page 6, where the last one sits at offset 31.
    ASSERT_EQ(read_write(true, 0, 224, 64), 0);
    disk = image_on_disk(pak_file(0));
    EXPECT_EQ(disk[5 * 256 + 224], 0x40);
    EXPECT_EQ(disk[6 * 256 + 31], 0x40 + 63);
    // The read goes to a second, cleared area, so the written bytes still in the first buffer
    // cannot pass for a result.
    for (int i = 0; i < 64; ++i) guest::write_u8(rdram, buffer + 0x100 + i, 0);
    ASSERT_EQ(read_write(false, 0, 224, 64, buffer + 0x100), 0);
    EXPECT_EQ(guest::read_u8(rdram, buffer + 0x100 + 63), 0x40 + 63);

    // The state of the note: its size from its chain and its identity.
    ASSERT_EQ(call(table().osPfsFileState_vexil, {record, 0, buffer + 0x200}), 0);
    // The size is counted in whole pages, 2 * 256, not the 300 bytes asked for. The company code
    // follows at +8 and the name at +14.
    EXPECT_EQ(guest::read_u32(rdram, buffer + 0x200), 512u);
    EXPECT_EQ(guest::read_u32(rdram, buffer + 0x204), game_code);
    EXPECT_EQ(guest::read_u16(rdram, buffer + 0x208), company);
    EXPECT_EQ(guest::read_u8(rdram, buffer + 0x200 + 14), 'A');
    // Note 1 is a free slot and 16 is one past the last slot; both give the same code.
    EXPECT_EQ(call(table().osPfsFileState_vexil, {record, 1, buffer + 0x200}), 5);
    EXPECT_EQ(call(table().osPfsFileState_vexil, {record, 16, buffer + 0x200}), 5);

    // Deleting frees the pages but keeps their bytes; a new note gets them zeroed.
    ASSERT_EQ(
        call(table().osPfsDeleteFile_vexil, {record, company, game_code, name_address, extension_address}),
        0);
    disk = image_on_disk(pak_file(0));
    EXPECT_EQ(pak::page_entry(disk, 5), pak::page_free);
    // With both pages free again the table equals a fresh one, so its checksum is back to 0x71.
    EXPECT_EQ(disk[0x101], 0x71);
    EXPECT_EQ(disk[5 * 256 + 224], 0x40);
    EXPECT_EQ(disk[0x300], 0);
    EXPECT_EQ(
        call(table().osPfsDeleteFile_vexil, {record, company, game_code, name_address, extension_address}),
        5);
    // 100 bytes take one page, the same page 5 that still held 0x40. The new note must not show
    // the deleted note's data.
    ASSERT_EQ(allocate(100), 0);
    disk = image_on_disk(pak_file(0));
    EXPECT_EQ(disk[5 * 256 + 224], 0);
    EXPECT_EQ(pak::page_entry(disk, 5), pak::page_last);
    EXPECT_EQ(disk[0x300 + 8], 2) << "status of a note created here";
}

TEST_F(ControllerPak, RejectsBadRequests) {
    ASSERT_EQ(init(0), 0);
    struct Case {
        const char* what;
        std::int32_t size;
        std::uint32_t company_code;
        std::uint32_t game;
        std::int32_t result;
    };
    const Case allocations[] = {
        {"company 0", 32, 0x10000, game_code, 5},
        {"game code 0", 32, company, 0, 5},
        {"size 0", 0, company, game_code, 5},
        {"negative size", -32, company, game_code, 5},
        {"more than the free pages", 123 * 256 + 1, company, game_code, 7},
    };
    for (const Case& c : allocations) EXPECT_EQ(allocate(c.size, c.company_code, c.game), c.result) << c.what;

    ASSERT_EQ(allocate(100), 0); // a one-page note
    const struct {
        const char* what;
        std::uint32_t note;
        std::int32_t offset;
        std::int32_t size;
        std::uint32_t guest_buffer;
        std::int32_t result;
    } accesses[] = {
        {"32 bytes at 32", 0, 32, 32, buffer, 0},
        {"size 0", 0, 0, 0, buffer, 0},
        {"past the note's pages", 0, 256, 32, buffer, 5},
        {"unaligned offset", 0, 16, 32, buffer, 5},
        {"unaligned size", 0, 0, 16, buffer, 5},
        {"negative offset", 0, -32, 32, buffer, 5},
        {"offset near the top of the range", 0, 0x7FFF'FFE0, 64, buffer, 5},
        {"note 16", 16, 0, 32, buffer, 5},
        {"free note", 3, 0, 32, buffer, 5},
        {"buffer outside guest memory", 0, 0, 64, 0x0000'1000u, 5},
        {"buffer across the end of guest memory", 0, 0, 64, 0x9FFF'FFE0u, 5},
    };
    for (const auto& c : accesses) {
        EXPECT_EQ(read_write(false, c.note, c.offset, c.size, c.guest_buffer), c.result) << c.what;
        EXPECT_EQ(read_write(true, c.note, c.offset, c.size, c.guest_buffer), c.result) << c.what;
    }
    EXPECT_EQ(call(table().osPfsNumFiles_vexil, {record, 0x0000'2000u, out_b}), 5)
        << "output outside guest memory";

    // Sixteen notes fill the table.
    for (std::uint32_t i = 1; i < 16; ++i) ASSERT_EQ(allocate(32, company, game_code + i), 0) << i;
    EXPECT_EQ(allocate(32, company, game_code + 16), 8);
}

TEST_F(ControllerPak, AnImageOnDiskIsLoadedAsItIs) {
    ASSERT_EQ(init(0), 0);
    ASSERT_EQ(allocate(1000), 0);
    // Forgetting the loaded image forces the next init to read the file. 1000 bytes took four
    // pages, so one note and 123 - 4 = 119 free pages must come back.
    pak::unload_all();
    ASSERT_EQ(init(0), 0);
    EXPECT_EQ(call(table().osPfsNumFiles_vexil, {record, out_a, out_b}), 0);
    EXPECT_EQ(guest::read_s32(rdram, out_b), 1);
    EXPECT_EQ(free_bytes(), 119 * 256);
    EXPECT_EQ(bytes_of(pak_file(0).string() + ".bak").size(), 32768u) << "the previous image is the backup";
}

TEST_F(ControllerPak, WithoutAPakEveryCallButIsPlugAnswersNoPak) {
    // A rumble pak sits in the same slot as a Controller Pak, so both options must give the same
    // answers.
    for (bool rumble : {false, true}) {
        SCOPED_TRACE(rumble ? "--rumble-pak" : "--no-pak");
        zanth::mutable_launch_options().no_pak = !rumble;
        zanth::mutable_launch_options().rumble_pak = rumble;
        // The word at record + 8 is the channel, which the calls after the failed init would look
        // up.
        guest::write_u32(rdram, record + 8, 0);
        EXPECT_EQ(init(0), 1);
        EXPECT_EQ(call(table().osPfsNumFiles_vexil, {record, out_a, out_b}), 1);
        EXPECT_EQ(guest::read_s32(rdram, out_a), 0);
        EXPECT_EQ(call(table().osPfsFreeBlocks_vexil, {record, out_a}), 1);
        EXPECT_EQ(allocate(32), 1);
        EXPECT_EQ(call(table().osPfsFindFile_vexil, {record, company, game_code, name_address, 0, out_b}), 1);
        EXPECT_EQ(call(table().osPfsDeleteFile_vexil, {record, company, game_code, name_address, 0}), 1);
        EXPECT_EQ(read_write(false, 0, 0, 32), 1);
        EXPECT_EQ(call(table().osPfsFileState_vexil, {record, 0, buffer}), 1);
        // The mask starts at 0xFF so that the 0 below proves the call wrote it.
        guest::write_u8(rdram, out_a, 0xFF);
        EXPECT_EQ(call(table().osPfsIsPlug_vexil, {0, out_a}), 0);
        EXPECT_EQ(guest::read_u8(rdram, out_a), 0);
        guest::write_u32(rdram, buffer, 0x0005'0000u); // type 5, status 0, no error
        pak::add_card_bits(rdram, buffer);
        EXPECT_EQ(guest::read_u8(rdram, buffer + 2), 0);
        EXPECT_FALSE(fs::exists(pak_file(0)));
    }
}

TEST_F(ControllerPak, TheSecondPortHasAPakOnceAControllerIsAssigned) {
    drovik::input::callbacks_t callbacks{};
    callbacks.get_connected_device_info = &device_info;
    drovik::input::set_callbacks(callbacks);
    // device_info reports no controller on the second port yet, so init fails and must leave no
    // file behind.
    EXPECT_EQ(init(1), 1);
    EXPECT_EQ(call(table().osPfsIsPlug_vexil, {0, out_a}), 0);
    EXPECT_EQ(guest::read_u8(rdram, out_a), 1);
    EXPECT_FALSE(fs::exists(pak_file(1)));

    port_two_connected = true;
    EXPECT_EQ(init(1), 0);
    EXPECT_EQ(bytes_of(pak_file(1)), image_bytes(golden_formatted_image()));
    EXPECT_EQ(call(table().osPfsIsPlug_vexil, {0, out_a}), 0);
    // One bit per channel: 1 for the first plus 2 for the second.
    EXPECT_EQ(guest::read_u8(rdram, out_a), 3);
    EXPECT_EQ(init(2), 1);

    // The card bit goes only to channels with a pak that answered without error.
    guest::write_u32(rdram, buffer, 0x0005'0000u);
    // Each channel has four bytes: two of type, one of status and one of error. The 8 in the error
    // byte keeps the second channel's status at 0 although its pak is there.
    guest::write_u32(rdram, buffer + 4, 0x0005'0008u);
    pak::add_card_bits(rdram, buffer);
    EXPECT_EQ(guest::read_u8(rdram, buffer + 2), 1);
    EXPECT_EQ(guest::read_u8(rdram, buffer + 6), 0);
}

TEST_F(ControllerPak, AShortImageIsKeptAsideBeforeItIsFormattedOver) {
    fs::create_directories(pak_file(0).parent_path());
    const std::string damaged(1000, '\x5C');
    write_whole_file(pak_file(0), damaged);
    ASSERT_EQ(init(0), 0);
    EXPECT_EQ(bytes_of(pak_file(0)), image_bytes(golden_formatted_image()));
    // The damaged bytes are kept twice: in the .bak file, which a later save may replace, and in a
    // file with .corrupt- in its name.
    EXPECT_EQ(read_whole_file(pak_file(0).string() + ".bak"), damaged);
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(pak_file(0).parent_path())) {
        if (entry.path().filename().string().starts_with("zanth1_pak1.mpk.corrupt-")) {
            ++kept;
            EXPECT_EQ(read_whole_file(entry.path()), damaged);
        }
    }
    EXPECT_EQ(kept, 1);
}

// Messages shown to the player, gathered across calls; a test clears it before installing tell.
std::vector<std::string> told;
void tell(const char* text) {
    told.emplace_back(text);
}

// Saves that cannot be written are told to the player once, stay in memory and land with the next
// save that can be written; a new failure after that is told again.
TEST_F(ControllerPak, AFailedWriteIsToldOnceAndTheNextSaveWritesAgain) {
    ASSERT_EQ(init(0), 0);
    told.clear();
    drovik::error_handling::set_callbacks({tell});
    fs::path blocker = pak_file(0);
    blocker += ".tmp";
    // A folder in the temporary file's place makes opening it fail, and the entry inside keeps a
    // simple remove from clearing it away.
    fs::create_directories(blocker / "inside");
    testing::internal::CaptureStderr();
    // The call succeeds for the game although the file could not be written: the note exists in
    // memory.
    ASSERT_EQ(allocate(300), 0);
    for (int i = 0; i < 4; ++i) guest::write_u8(rdram, buffer + i, static_cast<std::uint8_t>(0x40 + i));
    ASSERT_EQ(read_write(true, 0, 0, 32), 0);
    EXPECT_EQ(told.size(), 1u);
    // 0x500 is 5 * 256, the first byte of the note's first page.
    EXPECT_NE(image_on_disk(pak_file(0))[0x500], 0x40) << "nothing reached the file";

    fs::remove_all(blocker);
    // Allocation and data both failed to reach the file before, yet this one save brings them
    // there, since the whole image is written.
    ASSERT_EQ(read_write(true, 0, 0, 32), 0);
    EXPECT_EQ(image_on_disk(pak_file(0))[0x500], 0x40) << "the note in memory was written whole";
    fs::create_directories(blocker / "inside");
    ASSERT_EQ(read_write(true, 0, 0, 32), 0);
    testing::internal::GetCapturedStderr();
    fs::remove_all(blocker);
    drovik::error_handling::set_callbacks({});
    // The successful save in between rearmed the message, so three failed writes gave two
    // messages.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].starts_with("Failed to write the Controller Pak file " + pak_file(0).string() + "."))
        << told[0];
}

// A full save folder: the game still gets a formatted pak, but no line says a file holds it; each
// failed write is named once and leaves no temporary file.
TEST_F(ControllerPak, AFormattedPakThatCannotBeWrittenIsNotSaidToBeWritten) {
    told.clear();
    drovik::error_handling::set_callbacks({tell});
    fs::path temporary = pak_file(0);
    temporary += ".tmp";
    fs::create_directories(temporary / "inside");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Init answers 0 because the formatted pak in memory is usable even without a file.
    EXPECT_EQ(init(0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    // The pak's line, then the player's message.
    EXPECT_TRUE(err.starts_with("[zanth] pak: write " + temporary.string() +
                                " failed\nFailed to write the "
                                "Controller Pak file "))
        << err;
    EXPECT_FALSE(fs::exists(pak_file(0)));
    EXPECT_EQ(free_bytes(), 123 * 256);

    // The name of the file taken by a folder: the rename is what fails.
    fs::remove_all(temporary);
    fs::create_directories(pak_file(0) / "inside");
    testing::internal::CaptureStderr();
    EXPECT_EQ(allocate(300), 0);
    // This time the temporary file is written and the rename fails, so the log names the target.
    // The player's message is missing here, as no write has succeeded since the first one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[zanth] pak: rename to " + pak_file(0).string() +
                  " failed: " + std::make_error_code(std::errc::is_a_directory).message() + "\n");
    drovik::error_handling::set_callbacks({});
    EXPECT_EQ(told.size(), 1u) << "told once until a write succeeds";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pak_file(0).parent_path()))
        names.push_back(entry.path().filename().string());
    // The listing shows that the temporary file was removed after the failed rename.
    EXPECT_EQ(names, std::vector<std::string>{"zanth1_pak1.mpk"});
}

TEST_F(ControllerPak, AnUnreadableImageIsNeverFormattedOver) {
    fs::create_directories(pak_file(0) / "inside");
    // A folder exists under the pak's name but cannot be read as an image, so the channel has no
    // pak instead of a fresh one written over what is there.
    EXPECT_EQ(init(0), 1);
    EXPECT_TRUE(fs::is_directory(pak_file(0) / "inside"));
    EXPECT_EQ(call(table().osPfsNumFiles_vexil, {record, out_a, out_b}), 1);
}

// The first write of the game, held open until the test lets it go; later writes pass.
struct HeldWrite {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    void wait_until_entered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};
// The hook receives just a path, so it reaches the test's state through this pointer, which must
// be set while the hook is installed.
HeldWrite* held_write = nullptr;

void hold_until_released(const fs::path&) {
    std::unique_lock lock(held_write->mutex);
    held_write->entered = true;
    held_write->changed.notify_all();
    // Waiting gives up the mutex, which lets wait_until_entered see the flag and release set its
    // own.
    held_write->changed.wait(lock, [] { return held_write->released; });
}

class ControllerPakAtExit : public ControllerPak {
protected:
    void SetUp() override {
        ControllerPak::SetUp();
        // The pak and its note are made before the hold is installed; these writes would otherwise
        // block SetUp for good.
        ASSERT_EQ(init(0), 0);
        ASSERT_EQ(allocate(64), 0);
        for (int i = 0; i < 64; ++i) guest::write_u8(rdram, buffer + i, static_cast<std::uint8_t>(0x60 + i));
        held_write = &write;
        pak::set_write_hold(hold_until_released);
    }
    void TearDown() override {
        // Order matters: the release lets a held write finish, the join then ends the thread, and
        // after that nothing uses held_write or the guest memory the base class frees.
        write.release();
        if (game.joinable()) game.join();
        held_write = nullptr;
        ControllerPak::TearDown();
    }

    // The byte `at` of the first note's page as the file holds it; -1 when the file cannot be read.
    int on_disk(std::size_t at) const {
        const std::string bytes = read_whole_file(pak_file(0));
        // The cast to unsigned keeps bytes from 0x80 up from turning negative and being mistaken
        // for the -1 of a failed read.
        return bytes.size() == pak::image_size ? static_cast<std::uint8_t>(bytes[0x500 + at]) : -1;
    }

    HeldWrite write;
    std::thread game;
};

// The end of a run gives up at its deadline while a write does not end, and otherwise waits for it:
// once it holds the pak, the file holds the write and no temporary file is left.
TEST_F(ControllerPakAtExit, TheEndWaitsForAWriteUnderWayUntilItsDeadline) {
    using namespace std::chrono_literals;
    std::int32_t written = -1;
    game = std::thread([&] { written = read_write(true, 0, 0, 32); });
    write.wait_until_entered();
    // The write is certain to be under way here, so the short deadline must pass. This hold ends
    // with the statement and the next one starts anew.
    EXPECT_FALSE(pak::ExitHold(std::chrono::steady_clock::now() + 20ms).holds());
    write.release();
    {
        // Ten minutes is a bound for slow machines, not an expected wait: the hold returns as soon
        // as the released write is done.
        const pak::ExitHold held(std::chrono::steady_clock::now() + 600s);
        EXPECT_TRUE(held.holds());
        EXPECT_EQ(on_disk(0), 0x60);
        EXPECT_EQ(on_disk(31), 0x60 + 31);
        fs::path temporary = pak_file(0);
        temporary += ".tmp";
        EXPECT_FALSE(fs::exists(temporary));
    }
    game.join();
    EXPECT_EQ(written, 0);
}

// A call that comes once the end began waits for the process to end, even when the end gave up
// waiting: the write under way lands, the next one the game makes at once changes nothing.
TEST_F(ControllerPakAtExit, ACallAfterTheEndBeganChangesNothing) {
    using namespace std::chrono_literals;
    // Set by the game thread while the test thread reads it, hence atomic.
    std::atomic<bool> second_done{false};
    game = std::thread([&] {
        read_write(true, 0, 0, 32);
        read_write(true, 0, 32, 32, buffer + 32);
        second_done = true;
    });
    write.wait_until_entered();
    {
        // Kept alive to the end of the block, since the second call goes on once this object is
        // gone.
        const pak::ExitHold gave_up(std::chrono::steady_clock::now() + 20ms);
        ASSERT_FALSE(gave_up.holds());
        write.release();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // The hold was not obtained, so nothing tells when the first write has landed; the file is
        // polled instead.
        while (on_disk(0) != 0x60 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(on_disk(0), 0x60);
        // Time for the second write, which would land within a millisecond.
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(second_done);
        EXPECT_EQ(on_disk(32), 0);
    }
    game.join();
    // With the hold gone the waiting call completes, and byte 32 becomes 0x60 + 32 = 0x80.
    EXPECT_EQ(on_disk(32), 0x60 + 32);
}

TEST(ControllerPakImage, ADamagedChainEndsAfterAllPages) {
    pak::Image image{};
    pak::format(image);
    pak::NoteFields fields;
    fields.game_code = 1;
    fields.first_page = 5;
    pak::write_note(image, 0, fields);
    // Pages 5 and 6 point at each other, a loop without an end mark. The walk must stop after 128
    // steps, the number of pages in the image.
    pak::set_page_entry(image, 5, 6);
    pak::set_page_entry(image, 6, 5);
    EXPECT_EQ(pak::note_pages(image, 0).size(), 128u);
    pak::set_page_entry(image, 6, 0x0200); // next page 0: a system page ends the chain
    EXPECT_EQ(pak::note_pages(image, 0), (std::vector<int>{5, 6}));
}

TEST(ControllerPakTable, BindsTheFileSystemCalls) {
    // Relies on the pak calls having consecutive indices from osPfsAllocateFile to
    // osPfsReadWriteFile.
    for (std::size_t index = VEXIL_HOST_INDEX_osPfsAllocateFile_vexil;
         index <= VEXIL_HOST_INDEX_osPfsReadWriteFile_vexil; ++index) {
        EXPECT_TRUE(vexil::host_function_bound(index)) << vexil::host_function_name(index);
    }
}

} // namespace controller_pak_test
