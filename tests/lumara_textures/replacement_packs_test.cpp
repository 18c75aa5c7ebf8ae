// Texture packs as sources, without a GPU: which kind a source is, the messages of sources that are
// no pack, and how a pack's database entries find their files in a folder and in zip archives made
// at test time by bsdtar and the project's fixture script (stored, deflate, Zstandard), with the
// hostile paths a pack may carry.
#include "lumara/textures/replacement_packs.h"
#include "platform/utf8.h"
#include "tests/host/temp_folder.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace replacement_packs_test {

namespace fs = std::filesystem;
using Lumara::ReplacementDatabase;
using Lumara::ReplacementOperation;
using Lumara::ReplacementPackKind;
using Lumara::ResolvedPathMap;

// What the files of the packs hold: the first bytes by which the loader takes a PNG or a DDS image.
const std::string png = "\x89PNG image";
const std::string dds = "DDS image";

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct LoadedPack {
    uint32_t hashVersion = 0;
    ReplacementDatabase database;
    ResolvedPathMap table;
    Lumara::ReplacementPathSet preload;
    std::string messages;
};

LoadedPack load(const Lumara::ReplacementDirectory& source) {
    LoadedPack pack;
    ReplacementPackKind kind;
    testing::internal::CaptureStderr();
    std::unique_ptr<Lumara::FileSystem> fileSystem = Lumara::openReplacementPack(source, kind);
    if (fileSystem) {
        pack.hashVersion = Lumara::loadReplacementDatabase(*fileSystem, source.path, 2, pack.database,
                                                           pack.table, pack.preload);
    }
    pack.messages = testing::internal::GetCapturedStderr();
    return pack;
}

// No control character but the line ends, and nothing that is not UTF-8.
bool printable(const std::string& text) {
    return zanth::platform::is_valid_utf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
               return (uint8_t(c) < 0x20 && c != '\n') || c == 0x7F;
           });
}

// The relative path each hash resolved to.
std::map<uint64_t, std::string> paths(const ResolvedPathMap& table) {
    std::map<uint64_t, std::string> result;
    for (const auto& [hash, record] : table) {
        EXPECT_EQ(record.hash, hash);
        EXPECT_EQ(record.packIndex, 2u);
        result[hash] = record.relativePath;
    }
    return result;
}

class ReplacementPacksTest : public ::testing::Test {
protected:
    fs::path pack(const std::string& name) const { return root_.path() / name; }
    zanth_test::TempFolder root_;
};

TEST_F(ReplacementPacksTest, HelpersOfExtensionsAndCase) {
    EXPECT_EQ(Lumara::toLowerCase("AbC#_Z\xC3\x89"), "abc#_z\xC3\x89");
    EXPECT_TRUE(Lumara::isKnownTextureExtension(".dds"));
    EXPECT_FALSE(Lumara::isKnownTextureExtension(".DDS"));
    EXPECT_FALSE(Lumara::isKnownTextureExtension(".jpg"));
    const std::pair<const char*, const char*> removed[] = {
        {"hud/score.PNG", "hud/score"}, {"a.dds", "a"}, {"a.jpg", "a.jpg"}, {"png", "png"}, {".png", ""}};
    for (const auto& [path, expected] : removed)
        EXPECT_EQ(Lumara::removeKnownExtension(path), expected) << path;
}

TEST_F(ReplacementPacksTest, SourcesThatAreNoPackSayWhy) {
    writeFile(pack("not-a-zip.lmz"), "plain text");
    fs::create_directories(pack("folder"));
    struct Case {
        fs::path path;
        const char* message;
    };
    const Case cases[] = {
        {pack("missing"), "Failed to identify what type of filesystem the path is.\n"},
        {pack("not-a-zip.lmz") / "inside", "Failed to identify what type of filesystem the path is.\n"},
        {pack("not-a-zip.lmz"), "Failed to load file system as a pack for replacements.\n"},
    };
    for (const Case& c : cases) {
        ReplacementPackKind kind;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Lumara::openReplacementPack({c.path, ""}, kind), nullptr) << c.path;
        EXPECT_TRUE(testing::internal::GetCapturedStderr().ends_with(c.path.string() + ": " + c.message))
            << c.path;
    }
    ReplacementPackKind kind = ReplacementPackKind::Zip;
    EXPECT_NE(Lumara::openReplacementPack({pack("folder"), ""}, kind), nullptr);
    EXPECT_EQ(kind, ReplacementPackKind::Directory);
}

TEST_F(ReplacementPacksTest, FolderEntriesFindTheirFilesByPathOrByName) {
    const fs::path folder = pack("folder");
    for (const char* file : {"hud/score.dds", "hud/score.png", "only/png.png", "bg/0000000000000AB0.png",
                             "bg/00000000000000ee.dds", "bg/00000000000000ee.jpg", "twice/first.png",
                             "twice/second.png", "hud/0000000000000077.png"}) {
        writeFile(folder / file, png);
    }
    writeFile(folder / "lumara.json", R"({
        "configuration": {"configurationVersion": 3, "defaultOperation": "stream", "hashVersion": 5},
        "operationFilters": [{"wildcard": "hud/*", "operation": "preload"}],
        "textures": [
            {"path": "hud/score", "hashes": {"lumara": "0000000000000001"}},
            {"path": "hud\\score.PNG", "hashes": {"lumara": "0000000000000002"}},
            {"path": "only/png", "hashes": {"lumara": "0000000000000003"}},
            {"hashes": {"lumara": "0000000000000ab0"}},
            {"hashes": {"lumara": "0000000000000AB0"}},
            {"hashes": {"lumara": "00000000000000ee"}},
            {"path": "twice/first", "hashes": {"lumara": "0000000000000004"}},
            {"path": "twice/second", "hashes": {"lumara": "0000000000000004"}},
            {"path": "hud/missing", "hashes": {"lumara": "0000000000000077"}}
        ]})");
    const LoadedPack loaded = load({folder, ""});
    // The upper-case key is not the file's lower-cased one, and hud/missing is not looked for by name.
    EXPECT_EQ(loaded.messages, folder.string() +
                                   ": 2 entries of lumara.json find no image in the pack, so they replace "
                                   "nothing: \"0000000000000AB0\", \"hud/missing\".\n");
    EXPECT_EQ(loaded.hashVersion, 5u);
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{1, "hud/score.dds"},
                                                                    {2, "hud/score.dds"},
                                                                    {3, "only/png.png"},
                                                                    {0xab0, "bg/0000000000000AB0.png"},
                                                                    {0xee, "bg/00000000000000ee.dds"},
                                                                    {4, "twice/first.png"}}));
    EXPECT_EQ(loaded.table.at(1).operation, ReplacementOperation::Preload);
    EXPECT_EQ(loaded.table.at(1).storedOperation, ReplacementOperation::Auto);
    EXPECT_EQ(loaded.table.at(3).operation, ReplacementOperation::Stream);
    EXPECT_EQ(loaded.preload, (Lumara::ReplacementPathSet{"hud/score.dds"}));
}

TEST_F(ReplacementPacksTest, RiceNamesGiveTheKeyBetweenTheFirstHashAndTheLastUnderscore) {
    const fs::path folder = pack("rice");
    for (const char* file : {"NAME#1A2B3C4D#3#1_all.png", "x/OTHER#55#0_ci_rgb.dds", "NOUNDERSCORE#66#1.png",
                             "UNDER_FIRST#77.png"}) {
        writeFile(folder / file, png);
    }
    writeFile(folder / "lumara.json", R"({"configuration": {"autoPath": "rice"}, "textures": [
        {"hashes": {"lumara": "1", "rice": "1a2b3c4d#3#1"}},
        {"hashes": {"lumara": "2", "rice": "55#0_ci"}},
        {"hashes": {"lumara": "3", "rice": "66#1"}},
        {"hashes": {"lumara": "4", "rice": "77"}},
        {"hashes": {"lumara": "5", "rice": "1A2B3C4D#3#1"}}
    ]})");
    const LoadedPack loaded = load({folder, ""});
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{1, "NAME#1A2B3C4D#3#1_all.png"},
                                                                    {2, "x/OTHER#55#0_ci_rgb.dds"}}));
}

// The README's example lumara.json, taken from its "Texture packs" section, loads as it says: one
// entry by its path (the DDS form tried before the PNG), one by its file name, preloaded.
TEST_F(ReplacementPacksTest, TheReadmesExampleLoadsAsTheReadmeSays) {
    std::ifstream readme(std::string(ZANTH_SOURCE_DIR) + "/README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    const size_t section = text.find("\n## Texture packs\n");
    ASSERT_NE(section, std::string::npos);
    const size_t start = text.find("```json\n", section);
    ASSERT_LT(start, text.find("\n## ", section + 1));
    const size_t end = text.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const fs::path folder = pack("readme");
    writeFile(folder / "lumara.json", text.substr(start + 8, end - start - 8));
    writeFile(folder / "hud" / "score.png", png);
    writeFile(folder / "textures" / "0123456789abcdef.png", png);
    const LoadedPack loaded = load({folder, ""});
    EXPECT_EQ(loaded.messages, "");
    EXPECT_EQ(loaded.hashVersion, 5u);
    EXPECT_EQ(paths(loaded.table),
              (std::map<uint64_t, std::string>{{0x8c1f06e2d1b6a903, "hud/score.png"},
                                               {0x0123456789abcdef, "textures/0123456789abcdef.png"}}));
    EXPECT_EQ(loaded.table.at(0x8c1f06e2d1b6a903).operation, ReplacementOperation::Stream);
    EXPECT_EQ(loaded.table.at(0x0123456789abcdef).operation, ReplacementOperation::Preload);
}

// Every database that cannot be used, each in a pack of its own: one line that begins with the pack's
// path and says why, in printable text, or none where the pack simply has nothing to say.
TEST_F(ReplacementPacksTest, UnusableDatabasesLeaveThePackWithoutReplacements) {
    using Make = std::function<void(const fs::path& database)>;
    const auto text = [](const std::string& database) -> Make {
        return [database](const fs::path& file) { writeFile(file, database); };
    };
    const auto link = [](const fs::path& target) -> Make {
        return [target](const fs::path& file) { fs::create_symlink(target, file); };
    };
    const std::string unreadable = "lumara.json cannot be read (";
    const std::string replacesNothing = "); the pack replaces no texture.\n";
    const std::string newerHash =
        "lumara.json is for a hash version above 5; the pack replaces no texture.\n";
    struct Case {
        std::string name;
        Make make;
        std::string message; // after the pack's path and ": "; the line's start where it ends with no "\n"
    };
    const Case cases[] = {
        {"newer-hash",
         text(
             R"({"configuration": {"hashVersion": 6}, "textures": [{"path": "a", "hashes": {"lumara": "1"}}]})"),
         newerHash},
        {"huge-hash",
         text(
             R"({"configuration": {"hashVersion": 1e70}, "textures": [{"path": "a", "hashes": {"lumara": "1"}}]})"),
         newerHash},
        {"negative-hash",
         text(
             R"({"configuration": {"hashVersion": -1}, "textures": [{"path": "a", "hashes": {"lumara": "1"}}]})"),
         newerHash},
        {"broken", text(R"({"textures": [)"), "JSON parsing error: "},
        {"comment", text("// a comment\n{}"), "JSON parsing error: "},
        {"wrong-kind", text(R"({"textures": [{"path": 1}]})"), "JSON parsing error: "},
        {"raw \x1b bytes", text("{\"textures\": [\xB9\x1B]}"), "JSON parsing error: "},
        {"empty", text(""), ""},
        {"missing", [](const fs::path&) {}, "the pack has no lumara.json; it replaces no texture.\n"},
        {"dangling", link(pack("nowhere.json")), "the pack has no lumara.json; it replaces no texture.\n"},
        {"device", link("/dev/zero"), unreadable + "it is not a regular file" + replacesNothing},
        {"folder", [](const fs::path& file) { fs::create_directories(file); },
         unreadable + "it is not a regular file" + replacesNothing},
        // Refused by its size, before it is read (the file is sparse).
        {"huge",
         [](const fs::path& file) {
             writeFile(file, "{}");
             fs::resize_file(file, Lumara::maxReplacementDatabaseSize + 1);
         },
         unreadable + "it holds 67108865 bytes, more than 67108864" + replacesNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pack(c.name) / "a.png", png);
        writeFile(pack(c.name) / "1.png", png);
        c.make(pack(c.name) / "lumara.json");
        const LoadedPack loaded = load({pack(c.name), ""});
        EXPECT_EQ(loaded.hashVersion, 0u);
        EXPECT_TRUE(loaded.table.empty());
        if (c.message.empty()) {
            EXPECT_EQ(loaded.messages, "");
            continue;
        }
        std::string shown = pack(c.name).string();
        if (const size_t escape = shown.find('\x1b'); escape != std::string::npos)
            shown.replace(escape, 1, "\\x1b");
        EXPECT_TRUE(loaded.messages.starts_with(shown + ": " + c.message)) << loaded.messages;
        EXPECT_EQ(std::count(loaded.messages.begin(), loaded.messages.end(), '\n'), 1);
        EXPECT_TRUE(printable(loaded.messages)) << loaded.messages;
    }
}

// The lines about a database that is used all the same name its pack too.
TEST_F(ReplacementPacksTest, LinesAboutAUsableDatabaseNameThePack) {
    const fs::path folder = pack("odd values");
    writeFile(folder / "a.png", png);
    writeFile(folder / "lumara.json", R"({"configuration": {"configurationVersion": -1, "hashVersion": 5},
        "textures": [{"path": "a", "hashes": {"lumara": "1"}, "operation": "Preload"}]})");
    const LoadedPack loaded = load({folder, ""});
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{1, "a.png"}}));
    EXPECT_EQ(loaded.messages,
              "[lumara] " + folder.string() +
                  "/lumara.json: \"configurationVersion\" is -1, out of range; 1 is used instead\n" +
                  folder.string() +
                  ": lumara.json has 1 choices with unknown texts; each reads as its first choice.\n");
}

// A folder pack nested thousands of folders deep loads at once: the walk stops at its depth, says so
// once, and the files above still resolve.
TEST_F(ReplacementPacksTest, AFolderPackNestedThousandsDeepSaysItsBoundAndResolvesWhatLiesAbove) {
    const fs::path folder = pack("deep");
    writeFile(folder / "lumara.json", R"({"textures": [{"hashes": {"lumara": "00000000000000aa"}},
                                                     {"hashes": {"lumara": "00000000000000bb"}}]})");
    writeFile(folder / "near" / "00000000000000bb.png", png);
    // Made one level at a time: the whole path is longer than the system takes at once.
    zip_test::run_ok({"python3", "-c",
                      "import os\nfor _ in range(3000):\n    os.mkdir('d')\n    os.chdir('d')\n"
                      "open('00000000000000aa.png', 'w').close()"},
                     folder);
    const LoadedPack loaded = load({folder, ""});
    EXPECT_EQ(loaded.hashVersion, 5u);
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{0xbb, "near/00000000000000bb.png"}}));
    EXPECT_EQ(loaded.messages, folder.string() + ": files more than 32 folders deep are not read.\n" +
                                   folder.string() +
                                   ": 1 entry of lumara.json finds no image in the pack, so it replaces "
                                   "nothing: \"00000000000000aa\".\n");
}

// Packs share files by links: a database, a texture and a folder of textures kept outside the pack and
// linked in load as if they were in it, under the paths that reach them.
TEST_F(ReplacementPacksTest, FilesLinkedIntoAFolderPackLoadWhereverTheyLie) {
    const fs::path folder = pack("linked");
    writeFile(pack("shared.json"), R"({"textures": [{"path": "hud/score", "hashes": {"lumara": "1"}},
        {"path": "a", "hashes": {"lumara": "2"}}, {"hashes": {"lumara": "0000000000000003"}}]})");
    writeFile(pack("common") / "hud" / "score.png", png);
    writeFile(pack("common") / "a.png", png);
    writeFile(pack("common") / "3.png", png);
    fs::create_directories(folder);
    fs::create_symlink(pack("shared.json"), folder / "lumara.json");
    fs::create_directory_symlink(pack("common") / "hud", folder / "hud");
    fs::create_symlink(pack("common") / "a.png", folder / "a.png");
    fs::create_symlink(pack("common") / "3.png", folder / "0000000000000003.png");
    const LoadedPack loaded = load({folder, ""});
    EXPECT_EQ(loaded.messages, "");
    EXPECT_EQ(loaded.hashVersion, 5u);
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{
                                       {1, "hud/score.png"}, {2, "a.png"}, {3, "0000000000000003.png"}}));
}

// Paths written to leave the pack are refused, however they are written; links are followed.
TEST_F(ReplacementPacksTest, PathsLeavingTheFolderPackAreRefused) {
    const fs::path folder = pack("hostile");
    writeFile(pack("outside.png"), png);
    writeFile(pack("outside-name") / "0000000000000009.png", png);
    writeFile(folder / "in.png", png);
    fs::create_directories(folder / "links");
    fs::create_symlink(pack("outside.png"), folder / "links" / "evil.png");
    fs::create_directory_symlink(pack("outside-name"), folder / "outdir");
    writeFile(folder / "lumara.json", R"({"textures": [
        {"path": "../outside", "hashes": {"lumara": "1"}},
        {"path": ")" + pack("outside").string() +
                                          R"(", "hashes": {"lumara": "2"}},
        {"path": "links/evil", "hashes": {"lumara": "3"}},
        {"path": "links/../../outside", "hashes": {"lumara": "4"}},
        {"path": "C:/outside", "hashes": {"lumara": "5"}},
        {"path": "in", "hashes": {"lumara": "6"}},
        {"hashes": {"lumara": "0000000000000009"}}
    ]})");
    const LoadedPack loaded = load({folder, ""});
    // The listing that finds files by their names does not enter links to folders.
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{3, "links/evil.png"}, {6, "in.png"}}));
    // The four paths that name a way out are said to be ignored.
    size_t refused = 0;
    for (size_t at = 0; (at = loaded.messages.find("leaves the pack", at)) != std::string::npos; at++)
        refused++;
    EXPECT_EQ(refused, 4u) << loaded.messages;
}

// Entries whose image is not in the pack, by a path or by the file-name rule, or whose path leads to
// something that is no image, are counted in one line that begins with the pack's path and names the
// first three, escaped; the refused ones are not counted again, and a pack whose entries all resolve
// says nothing.
TEST_F(ReplacementPacksTest, EntriesThatFindNoImageAreCountedInOneLine) {
    const std::string refused = "{\"path\": \"leaves/../../x\", \"hashes\": {\"lumara\": \"9\"}}";
    struct Case {
        std::string name;
        std::string entries;
        std::string message; // after the pack's path and ": "
    };
    const Case cases[] = {
        {"all found", R"({"path": "a", "hashes": {"lumara": "1"}}, {"hashes": {"lumara": "b"}})", ""},
        {"misspelt path", R"({"path": "hud/scroe", "hashes": {"lumara": "1"}}, )" + refused,
         "1 entry of lumara.json finds no image in the pack, so it replaces nothing: \"hud/scroe\".\n"},
        {"many",
         R"({"path": "x1", "hashes": {"lumara": "1"}}, {"hashes": {"lumara": "0000000000000002"}},
            {"path": "a", "hashes": {"lumara": "3"}}, {"path": "x\\4.png", "hashes": {"lumara": "4"}},
            {"path": "x5", "hashes": {"lumara": "5"}}, {"hashes": {"lumara": "6"}})",
         "5 entries of lumara.json find no image in the pack, so they replace nothing: \"x1\", "
         "\"0000000000000002\", \"x\\\\4.png\" and 2 more.\n"},
        {"raw \x1b\x07\n name",
         R"({"path": "\u001b[2J\u0007\n", "hashes": {"lumara": "1"}}, {"hashes": {"lumara": "\u009b"}})",
         "2 entries of lumara.json find no image in the pack, so they replace nothing: \"\\x1b[2J\\x07\\n\", "
         "\"\\u009b\".\n"},
        // Paths that lead to something that never loads name it, and why; by name, such a file is not
        // found at all.
        {"device, FIFO, text",
         R"({"path": "zero", "hashes": {"lumara": "1"}}, {"path": "f.png", "hashes": {"lumara": "2"}},
            {"path": "passwd", "hashes": {"lumara": "3"}}, {"path": "a", "hashes": {"lumara": "4"}},
            {"hashes": {"lumara": "f"}})",
         "4 entries of lumara.json find no image in the pack, so they replace nothing: \"zero\" "
         "(zero.png: it is not a regular file), \"f.png\" (f.png: it is not a regular file), \"passwd\" "
         "(passwd.png: it is neither a DDS nor a PNG image) and 1 more.\n"},
        {"folder, short file",
         R"({"path": "a", "hashes": {"lumara": "1"}}, {"path": "folder", "hashes": {"lumara": "2"}},
            {"path": "short", "hashes": {"lumara": "3"}})",
         "2 entries of lumara.json find no image in the pack, so they replace nothing: \"folder\" "
         "(folder.png: it is not a regular file), \"short\" (short.png: it is neither a DDS nor a PNG "
         "image).\n"},
    };
    writeFile(pack("passwd"), "root:x:0:0:root:/root:/bin/sh\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pack(c.name) / "a.png", png);
        writeFile(pack(c.name) / "b.png", png);
        fs::create_symlink("/dev/zero", pack(c.name) / "zero.png");
        ASSERT_EQ(mkfifo((pack(c.name) / "f.png").c_str(), 0600), 0);
        fs::create_symlink(pack("passwd"), pack(c.name) / "passwd.png");
        fs::create_directories(pack(c.name) / "folder.png");
        writeFile(pack(c.name) / "short.png", png.substr(0, 3));
        writeFile(pack(c.name) / "lumara.json", "{\"textures\": [" + c.entries + "]}");
        const LoadedPack loaded = load({pack(c.name), ""});
        EXPECT_TRUE(printable(loaded.messages)) << loaded.messages;
        const std::string shown = zanth::platform::escaped_path(pack(c.name));
        std::string unresolved;
        for (size_t at = 0; at < loaded.messages.size();) {
            const size_t end = loaded.messages.find('\n', at) + 1;
            const std::string line = loaded.messages.substr(at, end - at);
            if (line.find("leaves the pack") == std::string::npos) unresolved += line;
            at = end;
        }
        EXPECT_EQ(unresolved, c.message.empty() ? "" : shown + ": " + c.message);
    }
}

TEST_F(ReplacementPacksTest, ZipPacksOfEveryMethodResolveByExactNames) {
    const fs::path files = pack("files");
    writeFile(files / "lumara.json", R"({"textures": [
        {"path": "hud/score", "hashes": {"lumara": "1"}},
        {"path": "hud/upper", "hashes": {"lumara": "2"}},
        {"hashes": {"lumara": "00000000000000ab"}},
        {"path": "../up", "hashes": {"lumara": "3"}},
        {"path": "hud/notes", "hashes": {"lumara": "4"}}
    ]})");
    writeFile(files / "hud/score.dds", dds);
    writeFile(files / "hud/upper.DDS", dds);
    writeFile(files / "bg/00000000000000AB.png", png);
    writeFile(files / "hud/notes.png", std::string(3000, 'n'));
    const std::map<uint64_t, std::string> expected{
        {1, "hud/score.dds"}, {0xab, "bg/00000000000000AB.png"}, {4, "hud/notes.png"}};
    // The entry that leads to no image is named, whatever the method of its archive entry.
    const std::string noImage = "\"hud/notes\" (hud/notes.png: it is neither a DDS nor a PNG image)";

    // bsdtar writes stored and deflated archives; the fixture script Zstandard ones under a base folder.
    for (const char* compression : {"store", "deflate"}) {
        SCOPED_TRACE(compression);
        const fs::path archive = pack(std::string(compression) + ".lmz");
        zip_test::run_ok({"bsdtar", "--format", "zip", "--options",
                          std::string("zip:compression=") + compression, "-cf", archive.string(),
                          "lumara.json", "hud", "bg"},
                         files);
        zip_test::run_ok({"7zz", "t", archive.string()});
        const LoadedPack loaded = load({archive, ""});
        EXPECT_EQ(loaded.hashVersion, 5u);
        EXPECT_EQ(paths(loaded.table), expected);
        EXPECT_NE(loaded.messages.find(noImage), std::string::npos) << loaded.messages;
    }
    const fs::path zstd = pack("zstd.lmz");
    zip_test::zip_fixture(
        zstd, {"zstd:base/lumara.json=" + (files / "lumara.json").string(),
               "zstd:base/hud/score.dds=" + (files / "hud/score.dds").string(),
               "deflate:base/hud/upper.DDS=" + (files / "hud/upper.DDS").string(),
               "stored:base/bg/00000000000000AB.png=" + (files / "bg/00000000000000AB.png").string(),
               "zstd:base/hud/notes.png=" + (files / "hud/notes.png").string(),
               "stored:up.dds=" + (files / "hud/score.dds").string()});
    zip_test::run_ok({"7zz", "t", zstd.string()});
    const LoadedPack loaded = load({zstd, "base"});
    EXPECT_EQ(paths(loaded.table), expected);
    EXPECT_NE(loaded.messages.find("leaves the pack"), std::string::npos);
    EXPECT_NE(loaded.messages.find(noImage), std::string::npos) << loaded.messages;
}

// A zipped database that declares more bytes than the limit is refused before it is read; one that
// inflates past its declared size is damaged. Each says so in one line naming the archive.
TEST_F(ReplacementPacksTest, ZipDatabasesThatCannotBeReadSayWhy) {
    const fs::path database = pack("lumara.json");
    writeFile(database, R"({"textures": [{"path": "a", "hashes": {"lumara": "1"}}]})");
    writeFile(pack("a.png"), png);
    const uint32_t size = uint32_t(fs::file_size(database));
    struct Case {
        const char* name;
        const char* method;
        void (*damage)(zip_test::Bytes& archive, uint32_t size);
        const char* reason;
    };
    const Case cases[] = {
        {"oversize", "stored",
         [](zip_test::Bytes& a, uint32_t) {
             // The central record's uncompressed size (offset 24) claims one byte past the limit.
             zip_test::put_le32(a, zip_test::central_record(a, 0) + 24,
                                uint32_t(Lumara::maxReplacementDatabaseSize + 1));
         },
         "it holds 67108865 bytes, more than 67108864"},
        {"inflates past", "deflate",
         [](zip_test::Bytes& a, uint32_t s) {
             zip_test::put_le32(a, zip_test::central_record(a, 0) + 24, s - 1);
             zip_test::put_le32(a, 22, s - 1);
         },
         "it is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path archive = pack(std::string(c.name) + ".lmz");
        zip_test::zip_fixture(archive, {std::string(c.method) + ":lumara.json=" + database.string(),
                                        "stored:a.png=" + pack("a.png").string()});
        zip_test::Bytes bytes = zip_test::read_bytes(archive);
        c.damage(bytes, size);
        zip_test::write_bytes(archive, bytes);
        const LoadedPack loaded = load({archive, ""});
        EXPECT_EQ(loaded.hashVersion, 0u);
        EXPECT_TRUE(loaded.table.empty());
        EXPECT_EQ(loaded.messages, archive.string() + ": lumara.json cannot be read (" + c.reason +
                                       "); the pack replaces no texture.\n");
    }
}

// A zip pack updated by appending: its second lumara.json is the one read, though its CRC-32 is wrong
// (checksums of pack entries are not looked at), with no line about either.
TEST_F(ReplacementPacksTest, AZipPackAppendedToReadsItsLastDatabaseWhateverItsChecksum) {
    writeFile(pack("old.json"), R"({"textures": [{"path": "a", "hashes": {"lumara": "1"}}]})");
    writeFile(pack("new.json"), R"({"textures": [{"path": "a", "hashes": {"lumara": "2"}}]})");
    writeFile(pack("a.png"), png);
    const fs::path archive = pack("appended.lmz");
    zip_test::zip_fixture(archive, {"deflate:lumara.json=" + pack("old.json").string(),
                                    "stored:a.png=" + pack("a.png").string(),
                                    "deflate:lumara.json=" + pack("new.json").string()});
    zip_test::Bytes bytes = zip_test::read_bytes(archive);
    const size_t central = zip_test::central_record(bytes, 2);
    size_t local = 0;
    for (size_t i = 0; i < 4; ++i) local |= size_t(bytes.at(central + 42 + i)) << (8 * i);
    bytes.at(central + 16) ^= 1;
    bytes.at(local + 14) ^= 1;
    zip_test::write_bytes(archive, bytes);
    const LoadedPack loaded = load({archive, ""});
    EXPECT_EQ(loaded.messages, "");
    EXPECT_EQ(paths(loaded.table), (std::map<uint64_t, std::string>{{2, "a.png"}}));
}

} // namespace replacement_packs_test
