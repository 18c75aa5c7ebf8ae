// The draw-distance digest: its level from the environment text, the hash rule, what each level keeps,
// and the file the console writes from it.
#include "gfx/dd_digest.h"
#include "tests/gfx/draw_distance_defaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dd_digest_test {

namespace dd = zanth::drawdist;
namespace fs = std::filesystem;

TEST(DdDigest, TheLevelComesFromTheEnvironmentText) {
    const struct {
        const char* text;
        int level;
    } cases[] = {{nullptr, 0}, {"", 0},   {"0", 0},     {"items", 2}, {"1", 1},
                 {"yes", 1},   {"00", 1}, {"Items", 1}, {"items ", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
        EXPECT_EQ(dd::digest_level_from(c.text), c.level);
    }
}

TEST(DdDigest, TheHashIsFnv1aOverZeroExtendedValues) {
    // The step is plain FNV-1a: from its usual offset basis, "a" hashes to its published value.
    EXPECT_EQ(dd::DigestHash::step(0xcbf29ce484222325ull, 'a'), 0xaf63dc4c8601ec8cull);

    // A value of n bytes: its bytes, then one multiplication by prime^(9-n) for the zero bytes after it.
    const struct {
        std::uint64_t value;
        int bytes;
        std::uint64_t tail;
    } cases[] = {{0xA5, 1, 0x1efac7090aef4a21ull},
                 {0xBEEF, 2, 0xc5527b8a51d3d2dbull},
                 {0xDEADBEEF, 4, 0x0caee32a7d4f6a63ull},
                 {0x0123456789ABCDEFull, 8, 0x100000001b3ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::uint64_t h = dd::DigestHash::start;
        for (int i = 0; i < c.bytes - 1; ++i)
            h = dd::DigestHash::step(h, static_cast<std::uint8_t>(c.value >> (8 * i)));
        h = (h ^ static_cast<std::uint8_t>(c.value >> (8 * (c.bytes - 1)))) * c.tail;
        EXPECT_EQ(dd::DigestHash().add(c.value).value(), h);
    }
    // Texts go byte by byte, bools as 0 or 1, floats by their bits.
    EXPECT_EQ(dd::DigestHash().add(std::string_view("ab")).value(),
              dd::DigestHash().add(std::uint64_t{'a'}).add(std::uint64_t{'b'}).value());
    EXPECT_EQ(dd::DigestHash().add(true).value(), dd::DigestHash().add(std::uint64_t{1}).value());
    EXPECT_EQ(dd::DigestHash().add(1.0f).value(), dd::DigestHash().add(std::uint64_t{0x3F800000}).value());
}

TEST(DdDigest, EachLevelKeepsWhatItShould) {
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        dd::Digest digest(level);
        digest.record('A', 0, 1, "first");
        digest.line("item 3");
        digest.record('D', 2, 2, "second");
        EXPECT_EQ(digest.records().size(), level == 0 ? 0u : 2u);
        const std::vector<std::string> expected =
            level == 2 ? std::vector<std::string>{"-- 0", "item 3", "-- 1"} : std::vector<std::string>{};
        EXPECT_EQ(digest.lines(), expected);
    }
}

// Records carry the course count and the ride position: both start from none.
class DdDigestFile : public zanth_test::DrawDistanceTest {
protected:
    fs::path file(const std::string& name) {
        fs::path path = fs::temp_directory_path() / ("dd_digest_" + std::to_string(getpid()) + "_" + name);
        made_.push_back(path);
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void TearDown() override {
        for (const fs::path& path : made_) fs::remove(path);
        dd::set_position_source(nullptr);
        DrawDistanceTest::TearDown();
    }

    // One fixed run of decisions, as a replayed recording would give them.
    static void fixture_run(dd::Digest& digest) {
        digest.record('A', 0, 0x00000000000000FFull, "pool0 size=32000 asked=131072 big=1 ok=1");
        digest.record('C', 7, 0x8000000000000001ull, "gap frames=12");
        digest.line("item 4 dist 1200");
        digest.record('d', 7, 3, "");
    }

private:
    std::vector<fs::path> made_;
};

TEST_F(DdDigestFile, TwoIdenticalRunsWriteTheSameBytes) {
    dd::set_position_source([]() -> std::uint64_t { return 42; });
    dd::Digest first(2), second(2);
    fixture_run(first);
    fixture_run(second);
    const fs::path a = file("a"), b = file("b");
    const std::string result = first.write(a.string());
    EXPECT_EQ(second.write(b.string()), result);
    EXPECT_EQ(read(a), read(b));

    EXPECT_EQ(read(a), "0 A gen=0 pos=42 view=0 00000000000000ff pool0 size=32000 asked=131072 big=1 ok=1\n"
                       "1 C gen=0 pos=42 view=7 8000000000000001 gap frames=12\n"
                       "2 d gen=0 pos=42 view=7 0000000000000003 \n"
                       "-- 0\n-- 1\nitem 4 dist 1200\n-- 2\n");
    // The overall hash runs over kind, view, gen, pos, hash and text of every record in order.
    dd::DigestHash overall;
    overall.add(std::uint64_t{'A'})
        .add(std::uint64_t{0})
        .add(std::uint64_t{0})
        .add(std::uint64_t{42})
        .add(std::uint64_t{0xFF})
        .add(std::string_view("pool0 size=32000 asked=131072 big=1 ok=1"));
    overall.add(std::uint64_t{'C'})
        .add(std::uint64_t{7})
        .add(std::uint64_t{0})
        .add(std::uint64_t{42})
        .add(std::uint64_t{0x8000000000000001ull})
        .add(std::string_view("gap frames=12"));
    overall.add(std::uint64_t{'d'})
        .add(std::uint64_t{7})
        .add(std::uint64_t{0})
        .add(std::uint64_t{42})
        .add(std::uint64_t{3});
    char expected[64];
    std::snprintf(expected, sizeof expected, "records=3 hash=%016llx",
                  static_cast<unsigned long long>(overall.value()));
    EXPECT_EQ(result, expected);
}

TEST_F(DdDigestFile, OffWritesNoFileAndAFailedWriteKeepsTheRecords) {
    const fs::path off = file("off");
    EXPECT_EQ(dd::Digest(0).write(off.string()), "off");
    EXPECT_FALSE(fs::exists(off));

    dd::Digest digest(1);
    fixture_run(digest);
    const std::string nowhere = (fs::temp_directory_path() / "no-such-folder-dd" / "digest.txt").string();
    EXPECT_EQ(digest.write(nowhere), "err cannot write " + nowhere);
    EXPECT_EQ(digest.records().size(), 3u);
}

TEST_F(DdDigestFile, ListsStopAtTheirLimitAndTheFileSaysHowMuchWasDropped) {
    dd::Digest digest(2, 2);
    fixture_run(digest); // three records, two record lines and one item line: two past the limit
    const fs::path out = file("limit");
    EXPECT_EQ(digest.write(out.string()).rfind("records=2 ", 0), 0u);
    const std::string text = read(out);
    EXPECT_NE(text.find("\n-- 0\n-- 1\ndropped 2\n"), std::string::npos) << text;
}

} // namespace dd_digest_test
