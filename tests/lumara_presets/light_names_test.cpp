// Free light names: counting a trailing number up, or numbering a plain base from _000.
#include "lumara/presets/preset_lights.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace light_names_test {

// Each row gives the names already taken and a base name, and checks which free name comes back.
std::map<std::string, Lumara::PresetLightEntry> lightsNamed(std::initializer_list<const char*> names) {
    std::map<std::string, Lumara::PresetLightEntry> lights;
    // Indexing creates a default entry; only the keys matter here.
    for (const char* name : names) lights[name];
    return lights;
}

TEST(NextFreeLightName, Table) {
    struct Case {
        std::initializer_list<const char*> taken;
        const char* base;
        const char* expected;
    };
    // A trailing number goes up by one and keeps its zero padding, gaining a digit when it must:
    // 09 gives 10 and 99 gives 100. A trailing space means there is no trailing number, so _000 is
    // appended.
    const Case cases[] = {
        {{}, "point_00", "point_01"},
        {{"point_01"}, "point_00", "point_02"},
        {{}, "point_09", "point_10"},
        {{"point_10"}, "point_09", "point_11"},
        {{}, "light_99", "light_100"},
        {{}, "99", "100"},
        {{}, "9", "10"},
        {{}, "a1b9", "a1b10"},
        {{}, "lamp", "lamp_000"},
        {{"lamp_000"}, "lamp", "lamp_001"},
        {{}, "", "_000"},
        {{}, "point_09 ", "point_09 _000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lumara::nextFreeLightName(lightsNamed(c.taken), c.base), c.expected) << c.base;

    std::map<std::string, Lumara::PresetLightEntry> many;
    for (int k = 0; k < 1000; ++k) {
        std::string number = std::to_string(k);
        // Pads to three digits, so 7 becomes lamp_007.
        many["lamp_" + std::string(3 - std::min<size_t>(3, number.size()), '0') + number];
    }
    // With lamp_000 to lamp_999 taken, the search goes on into four digits.
    EXPECT_EQ(Lumara::nextFreeLightName(many, "lamp"), "lamp_1000");
}

} // namespace light_names_test
