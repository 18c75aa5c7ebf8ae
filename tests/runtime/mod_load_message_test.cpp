// The message a failed mod load gives the player: one line per failure, named by display name, the
// name and detail escaped as outside text, and no more than a few lines however many mods failed.
#include "runtime/mod_load_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mod_load_message_test {

using vexil::ModLoadFailure;

// A mod system that knows the display name of the ids that start with "known".
class NamingModSystem final : public vexil::ModSystem {
public:
    void register_game(const std::string&) override {}
    void set_mods_json_path(std::filesystem::path) override {}
    void set_config_folder(std::filesystem::path) override {}
    void set_latest_game_mode(const std::string&) override {}
    void scan_mods() override {}
    void register_exports() override {}
    std::vector<ModLoadFailure> load_mods(const vexil::GameEntry&, const std::string&, std::uint8_t*,
                                          std::uint32_t, std::uint32_t& bytes_used) override {
        bytes_used = 0;
        return {};
    }
    void init_heap(std::uint8_t*, std::uint32_t) override {}
    std::optional<vexil::ModDetails> mod_details(const std::string& mod_id) override {
        if (!mod_id.starts_with("known")) return std::nullopt;
        vexil::ModDetails details;
        details.mod_id = mod_id;
        details.display_name = "Copy";
        return details;
    }
    std::vector<vexil::ModDetails> list_mod_details(const std::string&) override { return {}; }
    bool is_mod_enabled(const std::string&) override { return false; }
    bool is_mod_auto_enabled(const std::string&) override { return false; }
    std::string load_error_text(std::uint32_t error) override { return "error " + std::to_string(error); }
};

class ModLoadMessage : public ::testing::Test {
protected:
    void SetUp() override { vexil::set_mod_system(&system_); }
    void TearDown() override { vexil::set_mod_system(nullptr); }

    NamingModSystem system_;
};

TEST_F(ModLoadMessage, ListsAFewFailuresAndCountsTheRest) {
    const auto failures = [](std::size_t count) {
        std::vector<ModLoadFailure> list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back({(i % 2 == 0 ? "known_" : "other_") + std::to_string(i), 6, i == 1 ? "" : "why"});
        }
        return list;
    };
    const std::string five = "Error loading mods:\n\n"
                             "Copy: error 6 (why)\n"
                             "other_1: error 6\n"
                             "Copy: error 6 (why)\n"
                             "other_3: error 6 (why)\n"
                             "Copy: error 6 (why)\n";
    EXPECT_EQ(vexil::mod_load_message(failures(1)), "Error loading mods:\n\nCopy: error 6 (why)\n");
    EXPECT_EQ(vexil::mod_load_message(failures(5)), five);
    EXPECT_EQ(vexil::mod_load_message(failures(6)), five + "and 1 more\n");
    EXPECT_EQ(vexil::mod_load_message(failures(10)), five + "and 5 more\n");
    EXPECT_EQ(vexil::mod_load_message(failures(5000)), five + "and 4995 more\n");
}

// A mod's id and a detail naming its package come from outside: control characters reach neither the
// message box nor the terminal, and each is escaped once.
TEST_F(ModLoadMessage, NamesAndDetailsAreEscapedOnce) {
    const std::vector<ModLoadFailure> failures = {
        {"other\x1b[2J", 6, "other from /mods/a\nb\\c.nrm conflicts with known from /mods/\x07.nrm"}};
    EXPECT_EQ(vexil::mod_load_message(failures),
              "Error loading mods:\n\n"
              "other\\x1b[2J: error 6 (other from /mods/a\\nb\\\\c.nrm conflicts with known from "
              "/mods/\\x07.nrm)\n");
}

} // namespace mod_load_message_test
