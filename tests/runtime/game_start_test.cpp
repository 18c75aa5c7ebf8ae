#include "guest_scenario.h"
#include "runtime/cartridge_image.h"
#include "runtime/game_registry.h"
#include "runtime/game_start.h"
#include "runtime/guest_memory.h"
#include "runtime/runtime_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_start_test {

TEST(GameStart, InitGameCopiesTheBootCodeAndWritesTheBootWords) {
    std::uint8_t* rdram = guest_test::rdram();
    std::vector<std::uint8_t> rom(0x1000 + 0x10'0000);
    for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(i >> 4);
    vexil::set_rom_contents(std::move(rom));
    vexil::guest::write_u32(rdram, 0x8010'0400u, 0xCAFE'F00Du);

    vexil_context ctx{};
    vexil::init_game(rdram, &ctx, 0xFFFF'FFFF'8000'0400ull);
    EXPECT_EQ(vexil::guest::read_u32(rdram, 0x8000'0300u), 1u);
    EXPECT_EQ(vexil::guest::read_u32(rdram, 0x8000'0308u), 0xB000'0000u);
    EXPECT_EQ(vexil::guest::read_u32(rdram, 0x8000'030Cu), 0u);
    EXPECT_EQ(vexil::guest::read_u32(rdram, 0x8000'0318u), 0x80'0000u);
    // 1 MiB of the image from ROM offset 0x1000, byte by byte in guest order.
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x8000'0400u), 0x00);
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x8000'0410u), 0x01);
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x8001'0400u + 0x123), static_cast<std::uint8_t>((0x10123) >> 4));
    EXPECT_EQ(vexil::guest::read_u8(rdram, 0x8010'03FFu), static_cast<std::uint8_t>((0x1000 + 0xFFFFF) >> 4));
    EXPECT_EQ(vexil::guest::read_u32(rdram, 0x8010'0400u), 0xCAFE'F00Du) << "nothing past the 1 MiB";
    EXPECT_EQ(ctx.f_odd, reinterpret_cast<std::uint32_t*>(&ctx.f0) + 1);
    EXPECT_EQ(ctx.fr_mode, 0);
    vexil::set_rom_contents({});
}

// The option never starts a game in these cases, so they only print.
std::string game_option_output(std::vector<std::string> words) {
    std::vector<char*> argv;
    std::string program = "zanth";
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    testing::internal::CaptureStderr();
    vexil::handle_game_option(static_cast<int>(argv.size()), argv.data());
    return testing::internal::GetCapturedStderr();
}

TEST(GameOption, PrintsTheGameListWhenNoRunnableGameIsNamed) {
    vexil::GameEntry entry;
    entry.display_name = "Option Game";
    entry.game_id = "option.game";
    entry.mod_game_id = "option";
    vexil::register_game(entry);

    const std::string listed = "\"option\" (Option Game) (No ROM)\n";
    const std::string missing = game_option_output({"--game"});
    EXPECT_EQ(missing.find("No argument was specified for the game. Possible options are:\n"), 0u) << missing;
    EXPECT_NE(missing.find(listed), std::string::npos) << missing;

    EXPECT_EQ(game_option_output({"--game-mode"}),
              "No argument was specified for the game mode. The game must be specified first to show the "
              "options.\n");
    EXPECT_EQ(game_option_output({"--other", "--game-mode", "x"}), "");

    const std::string unknown = game_option_output({"--game", "nosuch"});
    EXPECT_EQ(unknown.find("Game \"nosuch\" is not available. Possible options are:\n"), 0u) << unknown;
    EXPECT_NE(unknown.find(listed), std::string::npos);

    const std::string no_rom = game_option_output({"--game", "first", "--game", "option"});
    EXPECT_EQ(no_rom.find("Game \"option\" does not have a valid ROM. Please select a ROM on the launcher "
                          "first.\nGame \"option\" is not available. Possible options are:\n"),
              0u)
        << no_rom;
}

} // namespace game_start_test
