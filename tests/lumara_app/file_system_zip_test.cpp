// The zip file system over archives written at test time by Info-ZIP's zip, 7zz and the project's
// fixture script, some then damaged byte by byte. Every archive is first judged by 7zz's test (and
// listed by bsdtar), so that a sound fixture is known sound and a damaged one known damaged.
#include "lumara/app/file_system_zip.h"
#include "tests/lumara_app/file_system_listing.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <set>

namespace file_system_zip_test {

using Lumara::FileSystemZip;
using zip_test::Bytes;

using file_system_test::listing;

bool oracles_accept(const std::filesystem::path& archive) {
    const bool listed = fixtures::run_tool({"bsdtar", "-tvf", archive.string()}, "").status == 0;
    const bool tested = fixtures::run_tool({"7zz", "t", archive.string()}, "").status == 0;
    // bsdtar only lists, so it must list every archive that 7zz's full test passes.
    EXPECT_TRUE(listed || !tested) << "bsdtar cannot list " << archive;
    return tested;
}

class FileSystemZipTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = root_.path() / "in" / name;
        zip_test::write_bytes(path, bytes);
        return path;
    }
    std::filesystem::path out(const std::string& name) const { return root_.path() / name; }

    zanth_test::TempFolder root_;
};

TEST_F(FileSystemZipTest, ListsAndLoadsEveryMethodUnderTheBaseFolder) {
    const Bytes noise = zip_test::noise(70000, 3);
    const Bytes text = zip_test::as_bytes(std::string(5000, 't'));
    const auto archive = out("pack.zip");
    zip_test::zip_fixture(
        archive,
        {"stored:B/a.bin=" + file("a", noise).string(), "deflate:B\\sub\\t.txt=" + file("t", text).string(),
         "zstd:B/z.bin=" + file("z", noise).string(), "stored:B2/hidden.txt=" + file("h", text).string(),
         "stored:top.txt=" + file("top", text).string(), "stored:B/../escape.txt=" + file("e", text).string(),
         "stored:B/twice.txt=" + file("1", zip_test::as_bytes("first")).string(),
         "stored:B\\twice.txt=" + file("2", zip_test::as_bytes("last")).string()});
    ASSERT_TRUE(oracles_accept(archive));

    const auto all = FileSystemZip::create(archive, "");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(listing(*all), (std::set<std::string>{"B/a.bin", "B/sub/t.txt", "B/z.bin", "B2/hidden.txt",
                                                    "top.txt", "B/twice.txt"}));
    // The name given twice (here the names differ in the separator) is listed once, with its last
    // entry, and every other name still found.
    EXPECT_EQ(all->getSize("B/twice.txt"), 4u);
    for (const std::string name : {"B/a.bin", "B/sub/t.txt", "B/z.bin", "B2/hidden.txt", "top.txt"})
        EXPECT_TRUE(all->exists(name)) << name;
    EXPECT_FALSE(all->exists("B/../escape.txt"));

    const auto based = FileSystemZip::create(archive, "B");
    ASSERT_NE(based, nullptr);
    EXPECT_EQ(listing(*based), (std::set<std::string>{"a.bin", "sub/t.txt", "z.bin", "twice.txt"}));
    EXPECT_FALSE(based->exists("B/a.bin"));
    EXPECT_FALSE(based->exists("../escape.txt"));
    EXPECT_EQ(based->makeCanonical("sub/t.txt"), "sub/t.txt");
    for (const auto& [name, expected] :
         std::vector<std::pair<std::string, Bytes>>{{"a.bin", noise},
                                                    {"sub/t.txt", text},
                                                    {"z.bin", noise},
                                                    {"twice.txt", zip_test::as_bytes("last")}}) {
        ASSERT_EQ(based->getSize(name), expected.size()) << name;
        Bytes loaded(expected.size());
        EXPECT_TRUE(based->load(name, loaded.data(), loaded.size())) << name;
        EXPECT_EQ(loaded, expected) << name;
        // One byte short: refused, nothing written.
        Bytes shorter(expected.size() - 1, 0xEE);
        EXPECT_FALSE(based->load(name, shorter.data(), shorter.size())) << name;
        EXPECT_EQ(shorter, Bytes(expected.size() - 1, 0xEE)) << name;
        Bytes whole;
        EXPECT_EQ(based->readWhole(name, expected.size(), whole), Lumara::FileRead::Ok) << name;
        EXPECT_EQ(whole, expected) << name;
        EXPECT_EQ(based->readWhole(name, expected.size() - 1, whole), Lumara::FileRead::TooLarge) << name;
        EXPECT_TRUE(whole.empty()) << name;
        // The start alone, and a start longer than the entry, which reads whole.
        EXPECT_EQ(based->readStart(name, 4, whole), Lumara::FileRead::Ok) << name;
        EXPECT_EQ(whole, Bytes(expected.begin(), expected.begin() + 4)) << name;
        EXPECT_EQ(based->readStart(name, expected.size() + 1, whole), Lumara::FileRead::Ok) << name;
        EXPECT_EQ(whole, expected) << name;
    }
    EXPECT_EQ(based->getSize("missing"), 0u);
    Bytes whole{1};
    EXPECT_EQ(based->readWhole("missing", 100, whole), Lumara::FileRead::Missing);
    whole = {1};
    EXPECT_EQ(based->readStart("missing", 4, whole), Lumara::FileRead::Missing);
    EXPECT_TRUE(whole.empty());

    // A base folder given with its slash matches nothing.
    const auto doubled = FileSystemZip::create(archive, "B/");
    ASSERT_NE(doubled, nullptr);
    EXPECT_TRUE(listing(*doubled).empty());
}

TEST_F(FileSystemZipTest, OtherMethodsAreHidden) {
    file("plain.txt", zip_test::as_bytes(std::string(3000, 'p')));
    const auto bzip2 = out("bzip2.zip");
    zip_test::run_ok({"zip", "-q", "-Z", "bzip2", bzip2.string(), "plain.txt"}, root_.path() / "in");
    const auto lzma = out("lzma.zip");
    zip_test::run_ok({"7zz", "a", "-bd", "-tzip", "-mm=LZMA", lzma.string(), "plain.txt"},
                     root_.path() / "in");
    for (const auto& archive : {bzip2, lzma}) {
        ASSERT_TRUE(oracles_accept(archive)) << archive;
        const auto fileSystem = FileSystemZip::create(archive, "");
        ASSERT_NE(fileSystem, nullptr) << archive;
        EXPECT_TRUE(listing(*fileSystem).empty()) << archive;
        EXPECT_FALSE(fileSystem->exists("plain.txt")) << archive;
    }
}

TEST_F(FileSystemZipTest, UnusableArchivesGiveNull) {
    zip_test::write_bytes(out("empty.zip"), {});
    EXPECT_EQ(FileSystemZip::create(out("empty.zip"), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(out("missing.zip"), ""), nullptr);
    zip_test::write_bytes(out("text.zip"), zip_test::as_bytes("not an archive at all"));
    EXPECT_EQ(FileSystemZip::create(out("text.zip"), ""), nullptr);
    std::filesystem::create_directories(out("folder.zip"));
    EXPECT_EQ(FileSystemZip::create(out("folder.zip"), ""), nullptr);
}

// A pack updated by appending holds a name twice, byte for byte: it opens, silently, and the name
// is listed once and reads as its last entry.
TEST_F(FileSystemZipTest, ANameGivenTwiceReadsAsItsLastEntry) {
    const auto doubled = out("doubled.zip");
    zip_test::zip_fixture(doubled, {"stored:lumara.json=" + file("1", zip_test::as_bytes("{}")).string(),
                                    "stored:a.png=" + file("a", zip_test::as_bytes("image")).string(),
                                    "deflate:lumara.json=" + file("2", zip_test::as_bytes("[]")).string()});
    ASSERT_TRUE(oracles_accept(doubled));
    testing::internal::CaptureStderr();
    const auto fileSystem = FileSystemZip::create(doubled, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_EQ(listing(*fileSystem), (std::set<std::string>{"lumara.json", "a.png"}));
    Bytes whole;
    EXPECT_EQ(fileSystem->readWhole("lumara.json", 100, whole), Lumara::FileRead::Ok);
    EXPECT_EQ(whole, zip_test::as_bytes("[]"));
}

// One damage per case, made to a sound one-entry archive: the archive is refused whole, or its entry
// stays listed but never loads, and a whole read says it is damaged. A wrong CRC-32 alone is not
// looked at: the entry loads as its data decodes.
TEST_F(FileSystemZipTest, DamagedEntriesFailToLoad) {
    const Bytes contents = zip_test::noise(4000, 9);
    const std::string source = file("d.bin", contents).string();
    enum Outcome { Damaged, Refused, Loads };
    struct Case {
        const char* name;
        const char* method;
        void (*damage)(Bytes& archive);
        Outcome outcome = Damaged;
        bool startReads = true; // the first bytes read: the damage lies past them
    };
    const Case cases[] = {
        {"bad local signature", "stored", [](Bytes& a) { a.at(0) = 'X'; }, Damaged, false},
        {"local header past the end", "deflate",
         [](Bytes& a) {
             zip_test::put_le32(a, zip_test::central_record(a, 0) + 42, std::uint32_t(a.size() - 10));
         },
         Refused},
        {"wrong CRC", "deflate",
         [](Bytes& a) {
             const std::size_t central = zip_test::central_record(a, 0);
             a.at(central + 16) ^= 1;
             a.at(14) ^= 1;
         },
         Loads},
        {"Zstandard frame short of the recorded size", "zstd",
         [](Bytes& a) {
             zip_test::put_le32(a, zip_test::central_record(a, 0) + 24, 4001);
             zip_test::put_le32(a, 22, 4001);
         }},
        {"deflate stream past the recorded size", "deflate",
         [](Bytes& a) {
             zip_test::put_le32(a, zip_test::central_record(a, 0) + 24, 3999);
             zip_test::put_le32(a, 22, 3999);
         }},
    };
    for (const Case& c : cases) {
        const auto archive = out(std::string(c.name) + ".zip");
        zip_test::zip_fixture(archive, {std::string(c.method) + ":d.bin=" + source});
        Bytes bytes = zip_test::read_bytes(archive);
        c.damage(bytes);
        zip_test::write_bytes(archive, bytes);
        EXPECT_FALSE(oracles_accept(archive)) << c.name;

        const auto fileSystem = FileSystemZip::create(archive, "");
        if (c.outcome == Refused) {
            EXPECT_EQ(fileSystem, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(fileSystem, nullptr) << c.name;
        ASSERT_TRUE(fileSystem->exists("d.bin")) << c.name;
        Bytes loaded(fileSystem->getSize("d.bin"));
        if (c.outcome == Loads) {
            EXPECT_TRUE(fileSystem->load("d.bin", loaded.data(), loaded.size())) << c.name;
            EXPECT_EQ(loaded, contents) << c.name;
            EXPECT_EQ(fileSystem->readWhole("d.bin", 1 << 20, loaded), Lumara::FileRead::Ok) << c.name;
            EXPECT_EQ(loaded, contents) << c.name;
            continue;
        }
        EXPECT_FALSE(fileSystem->load("d.bin", loaded.data(), loaded.size())) << c.name;
        EXPECT_EQ(fileSystem->readWhole("d.bin", 1 << 20, loaded), Lumara::FileRead::Damaged) << c.name;
        EXPECT_TRUE(loaded.empty()) << c.name;
        EXPECT_EQ(fileSystem->readStart("d.bin", 4, loaded),
                  c.startReads ? Lumara::FileRead::Ok : Lumara::FileRead::Damaged)
            << c.name;
        EXPECT_EQ(loaded, c.startReads ? Bytes(contents.begin(), contents.begin() + 4) : Bytes{}) << c.name;
    }
}

} // namespace file_system_zip_test
