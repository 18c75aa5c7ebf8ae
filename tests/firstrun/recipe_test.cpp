// Key=value recipe files and the recipe tests against a resources folder.
#include "firstrun/key_file.h"
#include "firstrun/recipe.h"
#include "test_rom.h"

#include <gtest/gtest.h>

namespace recipe_test {

using namespace firstrun_test;

TEST(KeyFile, Lookups) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // A line is split at its first equals sign, so "a = b" stays whole, and the first matching
    // line wins even when its value is empty. A # does not start a comment but is part of the key.
    // An absent key and an empty value both read as an empty string.
    const Case cases[] = {
        {"  xxh3.a \t=  0123abcd \t\r\nother=1\n", "xxh3.a", "0123abcd"},
        {"k=first\nk=second\n", "k", "first"},
        {"=v\n", "", ""},
        {"k=\nk=late\n", "k", ""},
        {"no equals here\nk=v", "k", "v"},
        {"#k=v\n", "k", ""},
        {"#k=v\n", "#k", "v"},
        {"k = a = b\n", "k", "a = b"},
        {"", "k", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zanth::firstrun::read_key_file(c.text, c.key), c.value) << c.text;
    EXPECT_EQ(zanth::firstrun::trim(" \t x y \t\r"), "x y");
    EXPECT_EQ(zanth::firstrun::trim(" \r\t"), "");
}

TEST(Recipe, NeedsTheHostConfigAndTheEditionsDigest) {
    zanth::test::TempFolder resources;
    zanth::VersionInfo edition = test_edition(65536);
    std::filesystem::path folder = resources.path() / "classes" / "tst1";
    std::filesystem::create_directories(folder);

    zanth::firstrun::set_resources({}, false);
    EXPECT_FALSE(zanth::firstrun::recipe_exists("tst1"));
    EXPECT_FALSE(zanth::firstrun::has_recipe(edition));

    zanth::firstrun::set_resources(resources.path(), false);
    zanth::test::write_file(folder / "blob.txt", "xxh3.t-test=ab\n");
    EXPECT_FALSE(zanth::firstrun::recipe_exists("tst1")) << "blob.txt alone is no recipe";
    EXPECT_FALSE(zanth::firstrun::has_recipe(edition));

    zanth::test::write_file(folder / "zanth1.host.toml", "");
    // The host config alone, even empty, makes recipe_exists true; has_recipe also needs the
    // edition's digest from blob.txt.
    EXPECT_TRUE(zanth::firstrun::recipe_exists("tst1"));
    EXPECT_FALSE(zanth::firstrun::recipe_exists("other"));
    EXPECT_TRUE(zanth::firstrun::has_recipe(edition));

    // The empty first line hides the digest on the second, since the first match wins.
    zanth::test::write_file(folder / "blob.txt", "xxh3.t-test=\nxxh3.t-test=ab\n");
    EXPECT_FALSE(zanth::firstrun::has_recipe(edition));
    std::filesystem::remove(folder / "blob.txt");
    EXPECT_FALSE(zanth::firstrun::has_recipe(edition));

    // With the second argument true the recipe is found although the folder does not exist. The
    // final call resets this process-wide setting for the tests that run after.
    zanth::firstrun::set_resources(resources.path() / "missing", true);
    EXPECT_TRUE(zanth::firstrun::recipe_exists("tst1"));
    EXPECT_TRUE(zanth::firstrun::has_recipe(edition));
    zanth::firstrun::set_resources({}, false);
}

} // namespace recipe_test
