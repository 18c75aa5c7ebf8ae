// Opening one mod package, from a zip file, a folder or bytes in memory: every way it fails with the
// detail it gives, the manifest made up where none is required, ids claimed for the scan, the games
// and content a mod is recorded with, its stored option values and its thumbnail.
#include "mods/mod_manager.h"
#include "runtime/stored_roms.h"
#include "tests/host/temp_folder.h"
#include "tests/mods/mod_packages.h"
#include "tests/support/captured_output.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace mod_opening_test {

namespace fs = std::filesystem;
using mod_test::manifest;
using vexil::mods::ModManager;
using vexil::mods::ModOpenError;
using zip_test::Bytes;

// Gives each test an empty config folder and a manager that knows two games. Packages go into
// "mods" below that folder, beside the stored option values in "mod_config".
class ModOpening : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is a setting of the whole process, so each test has to point it at its own
        // temporary folder before it opens a mod; stored option values are looked for there.
        vexil::set_config_folder(folder_.path());
        fs::create_directories(folder_.path() / "mod_config");
        // The order of registration gives the game indices that the tests expect: 0 for "zanth1"
        // and 1 for "sequel".
        manager_.register_game("zanth1");
        manager_.register_game("sequel");
    }

    fs::path path(const std::string& name) const { return folder_.path() / "mods" / name; }

    // By default a manifest is required and the content is not limited: an empty list means that
    // all kinds of content are looked for, not none.
    ModOpenError open(const fs::path& package, std::string& param, bool requires_manifest = true,
                      const std::vector<std::size_t>& content = {}) {
        // The manager takes the content list before the flag, the reverse of this helper's order.
        return manager_.open_mod_from_path(package, param, content, requires_manifest);
    }

    // Declared before the manager and so destroyed after it: the folder is still there while the
    // manager and its background writer shut down.
    zanth_test::TempFolder folder_;
    ModManager manager_;
};

// A package's manifest made unreadable by byte surgery on its first (only) entry: `central` and
// `local` are offsets in the central and the local header.
fs::path damaged_manifest(const fs::path& package, std::size_t central, std::size_t local,
                          std::uint32_t (*value)(std::uint32_t stored)) {
    // With a single entry the local header starts at byte 0 of the archive, so `local` can be used
    // as an absolute offset below, while `central` counts from the start of the central record.
    mod_test::zip_package(package, {{"mod.json", manifest("damaged")}});
    Bytes bytes = zip_test::read_bytes(package);
    const std::size_t record = zip_test::central_record(bytes, 0);
    // Reads four bytes, lowest first, as zip stores numbers. The flags are only two bytes wide, so
    // at their offset the compression method is read along with them; setting bit 0 leaves it as
    // it was, and it is written back unchanged.
    const auto field = [&](std::size_t at) {
        return std::uint32_t(bytes.at(at)) | std::uint32_t(bytes.at(at + 1)) << 8 |
               std::uint32_t(bytes.at(at + 2)) << 16 | std::uint32_t(bytes.at(at + 3)) << 24;
    };
    // The same change is made in both headers, so that they still agree and the test does not
    // depend on which one the reader goes by.
    zip_test::put_le32(bytes, record + central, value(field(record + central)));
    zip_test::put_le32(bytes, local, value(field(local)));
    zip_test::write_bytes(package, bytes);
    return package;
}

TEST_F(ModOpening, FailuresGiveTheirCodeAndDetail) {
    // The text file, the FIFO and the link are made directly in this folder, so it has to exist
    // first.
    fs::create_directories(path(""));
    zip_test::write_bytes(path("text.nrm"), zip_test::as_bytes("not a zip"));
    // Opening a FIFO to read waits until something writes to it, so its type has to be checked
    // before it is opened; otherwise this test would hang and not fail.
    ASSERT_EQ(mkfifo(path("fifo.nrm").c_str(), 0600), 0);
    // A link to itself: following it cannot reach a file, and the expected code is the one for a
    // missing path.
    fs::create_symlink(path("loop.nrm"), path("loop.nrm"));
    // One byte over the limit, 1048577 in all. Spaces alone are no valid JSON either, so the
    // expected FileError shows that the size is judged before the text is parsed.
    const Bytes over_limit((1 << 20) + 1, ' ');
    fs::create_directories(path("fifo_manifest"));
    // Here the package is an ordinary folder and only the manifest in it is a FIFO, so the failure
    // is about the manifest and not the package.
    ASSERT_EQ(mkfifo(path("fifo_manifest/mod.json").c_str(), 0600), 0);
    // The packages are built while the table is filled, so all of them exist before the first is
    // opened. The offsets 24 and 22 are those of the uncompressed size in the central and the
    // local header, and 8 and 6 those of the flags, whose bit 0 marks an encrypted entry.
    const struct {
        const char* what;
        fs::path package;
        ModOpenError error;
        const char* param;
    } cases[] = {
        {"missing path", path("missing.nrm"), ModOpenError::DoesNotExist, ""},
        {"link loop", path("loop.nrm"), ModOpenError::DoesNotExist, ""},
        {"FIFO", path("fifo.nrm"), ModOpenError::NotAFileOrFolder, ""},
        {"no zip", path("text.nrm"), ModOpenError::InvalidZip, ""},
        {"zip without manifest", mod_test::zip_package(path("bare.nrm"), {{"patch.bps", {1}}}),
         ModOpenError::NoManifest, ""},
        {"folder without manifest", mod_test::folder_package(path("bare"), {{"readme.txt", {}}}),
         ModOpenError::NoManifest, ""},
        {"broken manifest",
         mod_test::zip_package(path("broken.nrm"), {{"mod.json", zip_test::as_bytes("{")}}),
         ModOpenError::FailedToParseManifest, ""},
        {"manifest without display name",
         mod_test::folder_package(path("nameless"),
                                  {{"mod.json", zip_test::as_bytes(R"({"game_id": "zanth1", "id": "x"})")}}),
         ModOpenError::MissingManifestField, "display_name"},
        {"other game",
         mod_test::zip_package(path("other.nrm"), {{"mod.json", manifest("other_game", "elsewhere")}}),
         ModOpenError::WrongGame, "elsewhere"},
        // What is wrong is said as it is: a manifest that is there is never called missing, a bad id
        // never a wrong type.
        {"manifest inflating past its declared size",
         damaged_manifest(path("inflating.nrm"), 24, 22, [](std::uint32_t size) { return size - 10; }),
         ModOpenError::FileError, "mod.json is damaged"},
        {"manifest marked encrypted",
         damaged_manifest(path("encrypted.nrm"), 8, 6, [](std::uint32_t flags) { return flags | 1; }),
         ModOpenError::FileError, "mod.json is encrypted or compressed in a way this program cannot read"},
        {"zipped manifest over 1 MiB", mod_test::zip_package(path("large.nrm"), {{"mod.json", over_limit}}),
         ModOpenError::FileError, "mod.json is larger than the 1 MiB it may hold"},
        {"manifest over 1 MiB in a folder",
         mod_test::folder_package(path("large"), {{"mod.json", over_limit}}), ModOpenError::FileError,
         "mod.json is larger than the 1 MiB it may hold"},
        {"manifest that is a FIFO", path("fifo_manifest"), ModOpenError::FileError,
         "mod.json cannot be read"},
        {"id that is a path", mod_test::folder_package(path("climbing"), {{"mod.json", manifest("../../x")}}),
         ModOpenError::InvalidManifestSchema, "id \"../../x\" cannot name one file"},
        {"id with a slash", mod_test::zip_package(path("slash.nrm"), {{"mod.json", manifest("a/b")}}),
         ModOpenError::InvalidManifestSchema, "id \"a/b\" cannot name one file"},
        {"id of the parent folder", mod_test::zip_package(path("up.nrm"), {{"mod.json", manifest("..")}}),
         ModOpenError::InvalidManifestSchema, "id \"..\" cannot name one file"},
    };
    for (const auto& c : cases) {
        // Starts with text in it, so the rows that expect no detail prove that the manager empties
        // the string and does not merely leave it alone.
        std::string param = "left over";
        EXPECT_EQ(open(c.package, param), c.error) << c.what;
        EXPECT_EQ(param, c.param) << c.what;
    }
    // Failing at any stage, even after the manifest was read as for the wrong game, leaves nothing
    // in the list of opened mods.
    EXPECT_EQ(manager_.opened_mod_count(), 0u);
}

// Root reads every file whatever its mode, so the unreadable package is opened by a child that gives
// up root first.
TEST_F(ModOpening, AZipThatCannotBeReadIsAFileError) {
    // Every manager runs its background writer, so the child starts afresh rather than forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path package = mod_test::zip_package(path("locked.nrm"), {{"mod.json", manifest("locked")}});
    // With no permission bits even the owner cannot read the file, so for an ordinary user the
    // child needs no change of user.
    fs::permissions(package, fs::perms::none);
    // The child reports through its exit status, which is compared with the number of the expected
    // code. 100 is kept for failing to give up root, so that the check is not made with root's
    // rights. std::_Exit ends the child at once, without running destructors.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(100);
            std::string param;
            std::_Exit(static_cast<int>(open(package, param)));
        },
        ::testing::ExitedWithCode(static_cast<int>(ModOpenError::FileError)), "");
}

TEST_F(ModOpening, TheFirstOfTwoModsWithOneIdStaysAndAFailedOneStillClaimsItsId) {
    std::string param;
    EXPECT_EQ(open(mod_test::zip_package(path("one.nrm"), {{"mod.json", manifest("twin")}}), param),
              ModOpenError::Good);
    // The second package is a folder and for the other registered game, and still counts as a
    // duplicate: the id alone decides, not the game or the kind of package.
    EXPECT_EQ(open(mod_test::folder_package(path("two"), {{"mod.json", manifest("twin", "sequel")}}), param),
              ModOpenError::DuplicateMod);
    EXPECT_EQ(param, "twin");

    // Refused for its game, but its id was read before that, and the id "late" stays claimed.
    EXPECT_EQ(
        open(mod_test::zip_package(path("wrong.nrm"), {{"mod.json", manifest("late", "elsewhere")}}), param),
        ModOpenError::WrongGame);
    // Valid in itself and for a registered game; what stops it is the claim of the failed package
    // before it.
    EXPECT_EQ(open(mod_test::zip_package(path("right.nrm"), {{"mod.json", manifest("late")}}), param),
              ModOpenError::DuplicateMod);
    EXPECT_EQ(param, "late");

    ASSERT_EQ(manager_.opened_mod_count(), 1u);
    EXPECT_EQ(manager_.get_mod_id_at(0), "twin");
    // The path still points to the first package, so the refused duplicate did not overwrite the
    // entry.
    EXPECT_EQ(manager_.get_mod_path("twin"), path("one.nrm"));
    // The lookup goes by the file name with its extension, not by the id or the full path.
    EXPECT_EQ(manager_.get_mod_id_from_filename("one.nrm"), "twin");

    // A new scan forgets the claims.
    manager_.close_mods();
    // The same package that was refused above, unchanged on disk, now opens.
    EXPECT_EQ(open(path("right.nrm"), param), ModOpenError::Good);
}

TEST_F(ModOpening, APackageWithoutManifestWhereNoneIsRequiredIsNamedAfterItsFile) {
    std::string param;
    ASSERT_EQ(open(mod_test::zip_package(path("Plain Pack.v2.zip"), {{"patch.bps", {1, 2}}}), param, false),
              ModOpenError::Good);
    vexil::mods::ModManifest& made_up = manager_.opened_mod(0).manifest;
    // Only the last extension is cut off, so "Plain Pack.v2.zip" keeps ".v2", and the space stays
    // as well.
    EXPECT_EQ(made_up.mod_id, "Plain Pack.v2");
    EXPECT_EQ(made_up.display_name, "Plain Pack.v2");
    EXPECT_EQ(made_up.authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(made_up.version.to_string(), "0.0.0");
    // Zeros have to be written in here, because a new record's versions start at the largest
    // number instead.
    EXPECT_EQ(made_up.minimum_vexil_version.to_string(), "0.0.0");
    EXPECT_TRUE(made_up.enabled_by_default);
    EXPECT_FALSE(made_up.custom_gamemode);
    EXPECT_TRUE(made_up.description.empty());
    // With no manifest to name a game, the mod counts for all registered games, and the indices on
    // the next line follow the same order.
    EXPECT_EQ(made_up.game_ids, (std::vector<std::string>{"zanth1", "sequel"}));
    EXPECT_EQ(manager_.opened_mod(0).mod_game_indices, (std::vector<std::size_t>{0, 1}));
    // The content is found by the file "patch.bps", whose kind has index 1, just as for a package
    // with a manifest.
    EXPECT_EQ(manager_.opened_mod(0).mod_content_types, std::vector<std::size_t>{1});
}

// An id is any text that names a file; a package named so that its file name cannot serve as one
// needs a mod.json to say its id.
TEST_F(ModOpening, AnyIdThatNamesAFileOpens) {
    std::string param;
    for (const std::string id : {"my-mod", "9lives", "a..b"}) {
        EXPECT_EQ(open(mod_test::folder_package(path(id + "_pack"), {{"mod.json", manifest(id)}}), param),
                  ModOpenError::Good)
            << id;
        // An opened mod is added at the end, so the newest is at the count less one.
        EXPECT_EQ(manager_.opened_mod(manager_.opened_mod_count() - 1).manifest.mod_id, id);
    }
    // For "..nrm" the last dot starts the extension, which leaves "." as the name. That cannot
    // name a file, so even where no manifest is required the package fails for want of one, with
    // the unusable name as the detail.
    EXPECT_EQ(open(mod_test::zip_package(path("..nrm"), {{"patch.bps", {1}}}), param, false),
              ModOpenError::NoManifest);
    EXPECT_EQ(param, ".");
    EXPECT_EQ(manager_.opened_mod_count(), 3u);
}

TEST_F(ModOpening, ContentIsFoundByItsFilesWithinWhatTheContainerSupports) {
    const Bytes code{1, 2, 3};
    // Index 0 stands for "mod_syms.bin" and 1 for "patch.bps". File names are compared with case,
    // so "PATCH.BPS" adds no content. With only 1 supported, "mod_syms.bin" is passed over without
    // an error. In these cases just the mods without content can be toggled while running.
    const struct {
        const char* name;
        mod_test::Files files;
        std::vector<std::size_t> supported;
        std::vector<std::size_t> found;
        bool toggleable;
    } cases[] = {
        {"none.nrm", {}, {}, {}, true},
        {"both.nrm", {{"patch.bps", code}, {"mod_syms.bin", code}}, {}, {0, 1}, false},
        {"patch.nrm", {{"patch.bps", code}}, {}, {1}, false},
        {"upper.nrm", {{"PATCH.BPS", code}}, {}, {}, true},
        {"listed.nrm", {{"patch.bps", code}, {"mod_syms.bin", code}}, {1}, {1}, false},
    };
    std::size_t index = 0;
    for (const auto& c : cases) {
        mod_test::Files files = c.files;
        // Each id comes from the file name and so differs; one id for all would make the second
        // package a duplicate.
        const std::string id = fs::path(c.name).stem().string();
        files.emplace_back("mod.json", manifest(id));
        std::string param;
        // Has to stop the test on failure, because `index` counts on one more opened mod for each
        // case.
        ASSERT_EQ(open(mod_test::zip_package(path(c.name), files), param, true, c.supported),
                  ModOpenError::Good)
            << c.name << ": " << param;
        EXPECT_EQ(manager_.opened_mod(index).mod_content_types, c.found) << c.name;
        EXPECT_EQ(manager_.opened_mod(index).runtime_toggleable, c.toggleable) << c.name;
        EXPECT_EQ(manager_.opened_mod(index).mod_game_indices, std::vector<std::size_t>{0}) << c.name;
        // Opening alone gives a mod no place in the order. The place is unknown until the lookup
        // is rebuilt, as is done after the loop.
        EXPECT_EQ(manager_.get_mod_order_index_at(index), vexil::mods::no_position)
            << "order applied after a scan";
        ++index;
    }
    manager_.rebuild_order_lookup();
    // Fifth of the five packages opened, so its place counted from 0 is 4.
    EXPECT_EQ(manager_.get_mod_order_index("listed"), 4);
}

// A thumbnail over its size limit is named on standard error and the next kind is taken.
TEST_F(ModOpening, TheThumbnailIsTheDdsFileElseThePngFileUnread) {
    const Bytes dds = zip_test::as_bytes("DDS bytes"), png = zip_test::as_bytes("PNG bytes");
    // One byte over 16 MiB, the smallest size that is refused.
    const Bytes oversized((16 << 20) + 1, ' ');
    const struct {
        const char* id;
        mod_test::Files files;
        Bytes thumbnail;
        std::string line;
    } cases[] = {
        {"both", {{"thumb.png", png}, {"thumb.dds", dds}}, dds, ""},
        {"png_only", {{"thumb.png", png}}, png, ""},
        {"empty_dds", {{"thumb.dds", {}}, {"thumb.png", png}}, {}, ""},
        {"none", {}, {}, ""},
        {"oversized_dds", {{"thumb.dds", oversized}, {"thumb.png", png}}, png,
         "thumb.dds is larger than the 16 MiB it may hold, so it is not used\n"},
    };
    for (const auto& c : cases) {
        for (const bool zipped : {true, false}) {
            // The suffix keeps the ids of the two packages apart, as both are opened by the same
            // manager.
            const std::string id = std::string(c.id) + (zipped ? "_zip" : "_folder");
            mod_test::Files files = c.files;
            files.emplace_back("mod.json", manifest(id));
            const fs::path package = zipped ? mod_test::zip_package(path(id + ".nrm"), files)
                                            : mod_test::folder_package(path(id), files);
            std::string param;
            // Only the opening is captured, not the building of the package. A failed ASSERT_EQ
            // leaves just the lambda, so the checks below still run for that package.
            const zanth::test::CapturedOutput output =
                zanth::test::captured_output([&] { ASSERT_EQ(open(package, param), ModOpenError::Good) << id; });
            EXPECT_EQ(manager_.get_mod_thumbnail(id), c.thumbnail) << id;
            // Where no line is expected the whole error output has to be empty, so an unexpected
            // message fails the test too.
            EXPECT_EQ(output.err, c.line.empty() ? "" : "[zanth] mods: mod \"" + id + "\": " + c.line) << id;
        }
    }
}

TEST_F(ModOpening, StoredOptionValuesAreLoadedForTheMod) {
    // Starts with a comma because it is added after the other members of a manifest that is put
    // together as text.
    const std::string options =
        R"(, "config_schema": {"options": [{"id": "speed", "name": "Speed", "type": "Number", "default": 1}]})";
    // Has to be on disk before the mod is opened, and is found by the mod's id, "tuned". The
    // stream is a temporary, so the file is written out and closed at the end of this statement.
    std::ofstream(folder_.path() / "mod_config" / "tuned.json")
        << R"({"mod_id": "tuned", "mod_version": "1.2.3", "storage": {"speed": 7}})";
    std::string param;
    ASSERT_EQ(
        open(mod_test::zip_package(path("tuned.nrm"), {{"mod.json", manifest("tuned", "zanth1", options)}}),
             param),
        ModOpenError::Good)
        << param;
    // Asserted because the next line goes through the pointer.
    ASSERT_NE(manager_.get_mod_config("tuned"), nullptr);
    // The stored 7 replaces the schema's default of 1. Number options are held as doubles, hence
    // 7.0.
    EXPECT_EQ(manager_.get_mod_config("tuned")->get_option_value("speed"), vexil::config::ConfigValue(7.0));
    EXPECT_EQ(manager_.get_mod_config_schema("tuned").options.size(), 1u);
}

TEST_F(ModOpening, AModInMemoryIsReadFromItsBytes) {
    // The package is made on disk only to get its bytes; the manager is given the bytes and no
    // path.
    const Bytes good = zip_test::read_bytes(
        mod_test::zip_package(path("memory.nrm"), {{"mod.json", manifest("in_memory")}, {"thumb.png", {9}}}));
    std::string param;
    EXPECT_EQ(manager_.open_mod_from_memory(zip_test::as_bytes("no zip at all"), param, {}, true),
              ModOpenError::InvalidZip);
    ASSERT_EQ(manager_.open_mod_from_memory(good, param, {}, true), ModOpenError::Good) << param;
    // A mod from memory has no path, and its file name is likewise empty, which is why the lookup
    // of "" below finds it.
    EXPECT_TRUE(manager_.get_mod_path("in_memory").empty());
    EXPECT_EQ(manager_.get_mod_thumbnail("in_memory"), Bytes{9});
    EXPECT_EQ(manager_.get_mod_id_from_filename(""), "in_memory");
}

// A package written as an archive appended to holds names twice: it opens with the first entry of each
// name, as a lookup finds it, and one line names the archive (escaped) and the first name given twice.
TEST_F(ModOpening, AZipHoldingNamesTwiceOpensWithTheFirstOfEachAndSaysSoOnce) {
    // zip stores no name twice, so each later entry's name is made the earlier one's in both headers.
    const auto twice = [this](const std::string& name, const std::string& id) {
        const fs::path package = mod_test::zip_package(path(name), {{"mod.json", manifest(id)},
                                                                    {"thumb.png", {1}},
                                                                    {"mod.jsoX", manifest("second")},
                                                                    {"thumb.pnX", {2}}});
        Bytes bytes = zip_test::read_bytes(package);
        for (const std::string later : {"mod.jsoX", "thumb.pnX"}) {
            int renamed = 0;
            // Changing the last letter ends the match at this position, so the next search from
            // the same place goes on to the following one and the loop ends.
            for (auto at = bytes.begin();
                 (at = std::search(at, bytes.end(), later.begin(), later.end())) != bytes.end(); ++renamed)
                *(at + std::ptrdiff_t(later.size()) - 1) = later == "mod.jsoX" ? 'n' : 'g';
            // A name is stored once in the local header and once in the central record. Any other
            // count would mean that one was missed or that the bytes of some content were changed.
            EXPECT_EQ(renamed, 2) << later;
        }
        zip_test::write_bytes(package, bytes);
        return package;
    };
    // The escape character in the file name tests how the message shows it: written as the four
    // characters \x1b and not sent raw to a terminal.
    const fs::path package = twice("twice\x1b.nrm", "from_file");
    std::string param = "left over";
    const auto from_file =
        zanth::test::captured_output([&] { EXPECT_EQ(open(package, param), ModOpenError::Good) << param; });
    // The thumbnail is doubled too, yet the whole output is this one line, about "mod.json". That
    // the mod is found as "from_file" below shows that the second manifest, with the id "second",
    // was not used.
    EXPECT_EQ(from_file.err, "[zanth] mods: " + path("twice\\x1b.nrm").string() +
                                 ": two zip entries are named \"mod.json\"; the first is read\n");
    // Only the message is escaped; the stored path keeps the real character, as it has to name the
    // file.
    EXPECT_EQ(manager_.get_mod_path("from_file"), package);
    EXPECT_EQ(manager_.get_mod_thumbnail("from_file"), Bytes{1});

    // Needs an id of its own, since the manager still has the first mod open.
    const Bytes image = zip_test::read_bytes(twice("memory.nrm", "from_memory"));
    const auto from_memory = zanth::test::captured_output([&] {
        EXPECT_EQ(manager_.open_mod_from_memory(image, param, {}, true), ModOpenError::Good) << param;
    });
    // With no path to show, the message describes the archive in words instead.
    EXPECT_EQ(from_memory.err, "[zanth] mods: a mod zip held in memory: two zip entries are named "
                               "\"mod.json\"; the first is read\n");
    EXPECT_EQ(manager_.get_mod_thumbnail("from_memory"), Bytes{1});
    EXPECT_EQ(manager_.opened_mod_count(), 2u);
}

} // namespace mod_opening_test
