#include "runtime/error_handling.h"
#include "runtime/guest_memory.h"
#include "runtime/save_buffer.h"
#include "runtime/save_writer.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace save_writer_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` for up to ten seconds; the writer thread works on its own time.
template <typename Condition> bool eventually(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Saves : public ::testing::Test {
protected:
    void TearDown() override { vexil::stop_saves(); }

    void start(vexil::SaveType type, const std::string& game_id = "game") {
        vexil::init_saves(scratch.path(), game_id, type);
    }
    std::string file_bytes(const std::string& name = "game.bin") const {
        return read_whole_file(scratch / name);
    }
    void write_byte(std::uint32_t offset, std::uint8_t value) { vexil::save_write(&value, offset, 1); }

    ScratchFolder scratch;
};

TEST_F(Saves, ManyQuickChangesBecomeAFewFileWrites) {
    start(vexil::SaveType::Sram);
    const std::uint64_t before = vexil::save_file_writes();
    for (std::uint32_t i = 0; i < 300; ++i) write_byte(i, static_cast<std::uint8_t>(i + 1));
    ASSERT_TRUE(eventually([&] {
        const std::string bytes = file_bytes();
        return bytes.size() == 32768 &&
               static_cast<std::uint8_t>(bytes[299]) == static_cast<std::uint8_t>(300);
    }));
    vexil::stop_saves();
    const std::uint64_t writes = vexil::save_file_writes() - before;
    // 129 changes per batch at most: three writes when nothing stalls, more when the writer wakes
    // between the changes on a busy machine, but never one write per change.
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, 100u);
    const std::vector<std::uint8_t> buffer = vexil::save_buffer_copy();
    EXPECT_EQ(file_bytes(), std::string(buffer.begin(), buffer.end()));
}

TEST_F(Saves, SpacedChangesEachLand) {
    start(vexil::SaveType::Eep4k);
    const std::uint64_t before = vexil::save_file_writes();
    for (std::uint8_t value = 1; value <= 10; ++value) {
        write_byte(7, value);
        // The writer counts a write after its rename, so wait for the count as well.
        ASSERT_TRUE(eventually([&] {
            const std::string bytes = file_bytes();
            return bytes.size() == 512 && static_cast<std::uint8_t>(bytes[7]) == value &&
                   vexil::save_file_writes() - before >= value;
        })) << "change "
            << int(value);
    }
    EXPECT_EQ(vexil::save_file_writes() - before, 10u);
    EXPECT_EQ(static_cast<std::uint8_t>(read_whole_file(scratch / "game.bin.bak")[7]), 9);
}

TEST_F(Saves, SaveTypeNoneWritesNothing) {
    start(vexil::SaveType::None);
    const std::uint64_t before = vexil::save_file_writes();
    write_byte(0, 1);
    vexil::save_fill(0, 100, 0xFF);
    EXPECT_EQ(vexil::save_buffer_length(), 0u);
    vexil::stop_saves();
    EXPECT_EQ(vexil::save_file_writes(), before);
    EXPECT_FALSE(fs::exists(scratch / "game.bin"));
}

TEST_F(Saves, TheQuitPathFlushWritesPendingChangesAtOnce) {
    start(vexil::SaveType::Eep16k);
    write_byte(3, 0x5A);
    ASSERT_TRUE(vexil::flush_saves());
    const std::string bytes = file_bytes();
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[3], 0x5A);
    EXPECT_FALSE(fs::exists(scratch / "game.bin.temp"));
}

// The end of a run writes what is pending and then keeps the writer thread from starting a write the
// process would cut off: a later change waits in memory for as long as the end holds the saves.
TEST_F(Saves, TheEndOfARunWritesPendingChangesAndKeepsTheWriterOff) {
    start(vexil::SaveType::Eep16k);
    write_byte(3, 0x5A);
    {
        const std::unique_lock held = vexil::flush_saves_for_exit(std::chrono::steady_clock::now() + 600s);
        ASSERT_TRUE(held.owns_lock());
        EXPECT_EQ(file_bytes()[3], 0x5A);
        const std::uint64_t writes = vexil::save_file_writes();
        write_byte(4, 0x6B);
        // Time for the writer to take the change, which it does within 10 ms.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(vexil::save_file_writes(), writes);
        EXPECT_FALSE(fs::exists(scratch / "game.bin.temp"));
    }
    EXPECT_TRUE(eventually([&] {
        const std::string bytes = file_bytes();
        return bytes.size() == 2048 && bytes[4] == 0x6B;
    }));
}

std::vector<std::string> shown_messages;
void record_message(const char* text) {
    shown_messages.emplace_back(text);
}

// The player is told once of saves that fail, not at every try; the changes wait in memory and land
// with the first write that succeeds, after which a new failure is told again.
TEST_F(Saves, AFailedWriteKeepsTheChangesForTheNextTryAndIsToldOnce) {
    shown_messages.clear();
    drovik::error_handling::set_callbacks({record_message});
    start(vexil::SaveType::Eep4k);
    fs::create_directories(scratch / "game.bin.temp" / "blocker");
    write_byte(0, 0x42);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexil::flush_saves());
    write_byte(1, 0x43);
    EXPECT_FALSE(vexil::flush_saves());
    EXPECT_FALSE(vexil::write_save_file());
    EXPECT_EQ(shown_messages.size(), 1u);
    EXPECT_FALSE(fs::exists(scratch / "game.bin"));
    fs::remove_all(scratch / "game.bin.temp");
    EXPECT_TRUE(vexil::flush_saves());
    EXPECT_EQ(file_bytes().substr(0, 2), "\x42\x43");

    fs::create_directories(scratch / "game.bin.temp" / "blocker");
    write_byte(2, 0x44);
    EXPECT_FALSE(vexil::flush_saves());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown_messages.size(), 2u);
    fs::remove_all(scratch / "game.bin.temp");
    EXPECT_TRUE(vexil::flush_saves());
    drovik::error_handling::set_callbacks({});
    ASSERT_FALSE(shown_messages.empty());
    EXPECT_TRUE(shown_messages[0].starts_with("Failed to write to the save file."));
}

TEST_F(Saves, StartReadsTheFileOrItsBackupAndLeavesTheRestZero) {
    write_whole_file(scratch / "game.bin.bak", std::string(10, '\x07'));
    start(vexil::SaveType::Eep4k);
    const std::vector<std::uint8_t> buffer = vexil::save_buffer_copy();
    ASSERT_EQ(buffer.size(), 512u);
    EXPECT_EQ(buffer[9], 7);
    EXPECT_EQ(buffer[10], 0);
}

TEST_F(Saves, CopiesStayInsideTheBufferAndInsideGuestMemory) {
    start(vexil::SaveType::Eep4k);
    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vexil::save_write(source, 508, 8);
    vexil::save_write(source, 512, 8);
    vexil::save_write(source, 0xFFFF'FFFFu, 8);
    vexil::save_fill(500, 0xFFFF'FFFFu, 9);
    std::vector<std::uint8_t> buffer = vexil::save_buffer_copy();
    ASSERT_EQ(buffer.size(), 512u);
    EXPECT_EQ(buffer[499], 0);
    EXPECT_EQ(buffer[500], 9);
    EXPECT_EQ(buffer[511], 9);

    std::uint8_t* rdram = vexil::reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    for (std::uint32_t i = 0; i < 16; ++i) vexil::guest::write_u8(rdram, 0x9FFF'FFF0u + i, 0x30 + i);
    vexil::guest::write_u8(rdram, 0x8000'1000u, 0xEE);
    // Only the 16 bytes up to the end of writable guest memory take part.
    vexil::save_write_from_guest(rdram, 0x9FFF'FFF0u, 0, 64);
    vexil::save_write_from_guest(rdram, 0x0000'1000u, 100, 4);
    buffer = vexil::save_buffer_copy();
    EXPECT_EQ(buffer[15], 0x3F);
    EXPECT_EQ(buffer[16], 0);
    EXPECT_EQ(buffer[100], 0);
    vexil::save_read_to_guest(rdram, 0x9FFF'FFFCu, 0, 512);
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x9FFF'FFFFu), 0x33);
    vexil::save_read_to_guest(rdram, 0x8000'1000u, 600, 4);
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x8000'1000u), 0xEE);
    EXPECT_TRUE(vexil::release_guest_memory(rdram));
}

TEST_F(Saves, ChangingTheFileWritesTheOldOneAndReadsTheNewOneIntoAZeroedBuffer) {
    start(vexil::SaveType::Eep4k);
    vexil::save_fill(0, 512, 0xAA);
    fs::create_directories(scratch / "slots");
    write_whole_file(scratch / "slots" / "two.bin", std::string(100, '\x11'));
    ASSERT_TRUE(vexil::change_save_file("slots", "two"));
    EXPECT_EQ(vexil::get_save_file_path(), scratch / "slots" / "two.bin");
    EXPECT_EQ(file_bytes(), std::string(512, '\xAA'));
    const std::vector<std::uint8_t> buffer = vexil::save_buffer_copy();
    EXPECT_EQ(buffer[99], 0x11);
    EXPECT_EQ(buffer[100], 0) << "the previous file's bytes must not show through";

    // A file that does not exist yet starts as zeros, in a folder made for it.
    ASSERT_TRUE(vexil::change_save_file("fresh", "three"));
    EXPECT_EQ(vexil::save_buffer_copy(), std::vector<std::uint8_t>(512, 0));
    EXPECT_TRUE(fs::is_directory(scratch / "fresh"));
}

// The folder and the name are each one file name inside the saves folder; the name with room for the
// ".bin.temp" it is written through. What is refused is said once, escaped.
TEST_F(Saves, ChangingTheFileTakesAnyFileNameAndNothingElse) {
    start(vexil::SaveType::Eep4k);
    const fs::path before = vexil::get_save_file_path();
    const std::pair<std::string, std::string> refused[] = {
        {"", ""},
        {"", "../outside"},
        {"", "a/b"},
        {"", "a\\b"},
        {"", "/etc/passwd"},
        {"..", "name"},
        {"sub/dir", "n"},
        {"/tmp", "n"},
        {"", ".."},
        {".", "n"},
        {"", "."},
        {"", "a\nb"},
        {"", std::string("a\0b", 3)},
        {"", std::string(247, 'n')},
        {"a\x1b", "n"},
        {std::string(256, 'f'), "n"},
        {"", "\xff"},
    };
    for (const auto& [subfolder, name] : refused) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vexil::change_save_file(subfolder, name)) << subfolder << " / " << name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find_first_of(std::string("\x1b\0", 2)), std::string::npos) << said;
        EXPECT_EQ(vexil::get_save_file_path(), before);
    }
    const std::pair<std::string, std::string> taken[] = {
        {"", "plain name.v2"},       {"", "a..b"}, {"", std::string(100, 'n')},
        {"", std::string(246, 'n')}, {"c:", "n"},  {std::string(255, 'f'), "n"},
    };
    for (const auto& [subfolder, name] : taken) {
        EXPECT_TRUE(vexil::change_save_file(subfolder, name)) << subfolder << " / " << name;
        EXPECT_EQ(vexil::get_save_file_path(), scratch / subfolder / (name + ".bin"));
    }
}

TEST(SaveTypes, SizesAndAllowedAccesses) {
    struct Case {
        vexil::SaveType type;
        std::size_t size;
        bool eeprom, sram, flash;
    };
    const Case cases[] = {
        {vexil::SaveType::None, 0, false, false, false},
        {vexil::SaveType::Eep4k, 512, true, false, false},
        {vexil::SaveType::Eep16k, 2048, true, false, false},
        {vexil::SaveType::Sram, 32768, false, true, false},
        {vexil::SaveType::Flashram, 0x20000, false, false, true},
        {vexil::SaveType::AllowAll, 0x20000, true, true, true},
        {static_cast<vexil::SaveType>(6), 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(vexil::save_buffer_size(c.type), c.size);
        EXPECT_EQ(vexil::eeprom_allowed(c.type), c.eeprom);
        EXPECT_EQ(vexil::sram_allowed(c.type), c.sram);
        EXPECT_EQ(vexil::flashram_allowed(c.type), c.flash);
    }
}

} // namespace save_writer_test
