// The demo's console-library stand-ins stop at a break when they run, so each must be
// a routine the host replaces: an entry of the host function table, or one of the
// routines the host hooks at a fixed address of the game-address table.
#include "vexil/host_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace demo_standins_test {

#define ZANTH_DEMO_ENTRY_NAME(index, name, type) #name,
const char* const kHostEntries[] = {VEXIL_HOST_FUNCTIONS(ZANTH_DEMO_ENTRY_NAME)};
#undef ZANTH_DEMO_ENTRY_NAME

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DemoStandins, EveryStandinIsReplacedByTheHost) {
    std::set<std::string> entries(std::begin(kHostEntries), std::end(kHostEntries));
    const std::string demo = std::string(ZANTH_SOURCE_DIR) + "/resources/demo/";
    const std::string layout = read_text(demo + "layout.txt");
    const std::string standins = read_text(demo + "os/standins.S");

    static const std::regex line(R"(^STANDIN ([A-Za-z0-9_]+)(, \.fixed\.([A-Za-z0-9_]+))?$)",
                                 std::regex::multiline);
    int count = 0;
    for (auto it = std::sregex_iterator(standins.begin(), standins.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[1];
        count++;
        if ((*it)[2].matched) {
            EXPECT_EQ((*it)[3], name);
            // A fixed stand-in is a word of the address table named "zanth_" + the routine.
            EXPECT_NE(layout.find(" zanth_" + name + " "), std::string::npos) << name;
        } else {
            EXPECT_TRUE(entries.count(name + "_vexil")) << name << " is not replaced by the host";
        }
    }
    EXPECT_GT(count, 40);
}

} // namespace demo_standins_test
