// Our reader against the outside zip tools: archives written by Info-ZIP's zip (deflated, stored,
// forced Zip64, streamed with data descriptors) and by the project's fixture script (Zstandard,
// Zip64 with descriptors) list the same names as unzip, bsdtar and 7zz, in the same order, and
// read back to the bytes they were made from, the same from a file and from memory.
#include "tests/zip/zip_tools.h"
#include "zip/archive.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace zip_oracle_test {

using zanth::zip::Archive;
using zanth::zip::OpenStatus;
using zanth::zip::ReadStatus;
using zip_test::Bytes;

// A folder of sample files is packed by an outside tool, and the archive goes to
// expect_contents(), which opens it from disk and from memory. There the entry names are compared
// with what three other tools print, split into lines here, and the bytes with the map the folder
// was written from. The tests differ only in how the archive is made, and two of them add a check
// of their own. SetUp() has to fill the folder first, since the packing commands read from it.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// 7zz's technical listing: one "Path = " per entry after the archive's own block.
std::vector<std::string> seven_zip_names(const std::filesystem::path& archive) {
    std::vector<std::string> names;
    // The block about the archive itself also has a "Path = " line, and it stands before the row
    // of dashes. Until that row is seen nothing is collected, or the archive's own path would
    // become the first name.
    bool entries = false;
    for (const std::string& line :
         lines(zip_test::run_ok({"7zz", "l", "-slt", "-sccUTF-8", archive.string()}).out)) {
        if (line == "----------") entries = true;
        if (entries && line.starts_with("Path = ")) names.push_back(line.substr(7));
    }
    return names;
}

// 7zz prints folders without the closing slash that our reader and the other two tools keep, so
// names are trimmed before they are compared with its list. The test for empty comes first because
// back() needs a character.
std::string without_trailing_slash(std::string name) {
    if (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

class ZipOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The contents differ on purpose: a long run that compresses well, noise that hardly does,
        // a file of no bytes, and names with a space and with letters outside ASCII.
        files_ = {
            {"mod.json", zip_test::as_bytes(R"({"id": "oracle", "version": "1.0.0"})")},
            {"docs/readme.txt", zip_test::as_bytes(std::string(20000, 'r') + "the end\n")},
            {"bin/noise.bin", zip_test::noise(100000, 7)},
            {"empty.txt", {}},
            {"name with space.txt", zip_test::as_bytes("spaced\n")},
            {"\xC3\xBCn\xC3\xAF.txt", zip_test::as_bytes("utf-8 name\n")},
        };
        for (const auto& [name, bytes] : files_) zip_test::write_bytes(source() / name, bytes);
        // Gives the zip runs a folder entry with nothing in it. It is not in files_, so it must
        // appear in the listings but not in the count of files.
        std::filesystem::create_directories(source() / "empty folder");
    }

    // The source folder and the archives are neighbours under the root, so an archive never lies
    // inside the folder being packed.
    std::filesystem::path source() const { return root_.path() / "source"; }
    std::filesystem::path out(const std::string& name) const { return root_.path() / name; }

    // Every oracle lists the archive as we do.
    void expect_same_listing(const std::filesystem::path& archive, const std::vector<std::string>& names) {
        // Whole vectors are compared, so a different order fails just like a missing name.
        EXPECT_EQ(lines(zip_test::run_ok({"unzip", "-Z1", archive.string()}).out), names) << "unzip -Z1";
        EXPECT_EQ(lines(zip_test::run_ok({"bsdtar", "-tf", archive.string()}).out), names) << "bsdtar -tf";
        std::vector<std::string> plain;
        for (const std::string& name : names) plain.push_back(without_trailing_slash(name));
        EXPECT_EQ(seven_zip_names(archive), plain) << "7zz l";
    }

    // Every file entry reads back to its source bytes, from the file and from memory alike.
    void expect_contents(const std::filesystem::path& archive) {
        // Starts as a failure, so the check below passes only if open_file() really reported
        // success.
        OpenStatus status = OpenStatus::InvalidZip;
        const std::unique_ptr<Archive> from_file = Archive::open_file(archive, status);
        ASSERT_EQ(status, OpenStatus::Ok);
        // Declared before the archive opened on it, so the bytes are still there when that archive
        // is destroyed.
        const Bytes image = zip_test::read_bytes(archive);
        const std::unique_ptr<Archive> from_memory = Archive::open_memory(image, status);
        ASSERT_EQ(status, OpenStatus::Ok);
        std::vector<std::string> names;
        for (const zanth::zip::Entry& entry : from_file->entries()) names.emplace_back(entry.name);
        expect_same_listing(archive, names);
        std::size_t files_seen = 0;
        for (const zanth::zip::Entry& entry : from_file->entries()) {
            if (entry.is_directory()) continue;
            SCOPED_TRACE(entry.name);
            ++files_seen;
            Bytes bytes, memory_bytes;
            // The limit of 1 MiB is well above the largest sample, 100,000 bytes, so it does not
            // come into play.
            ASSERT_EQ(from_file->read(entry, bytes, 1 << 20), ReadStatus::Ok);
            // The entry belongs to the archive opened from the file, so its counterpart in the
            // other one is looked up by name and not passed across.
            ASSERT_EQ(from_memory->read(*from_memory->find(entry.name), memory_bytes, 1 << 20),
                      ReadStatus::Ok);
            // at() throws for a name that is not in the map, so an entry that was never packed
            // cannot slip through.
            EXPECT_EQ(bytes, files_.at(std::string(entry.name)));
            EXPECT_EQ(memory_bytes, bytes);
        }
        // The loop sees only what the archive lists; the count is what notices a file that was
        // left out.
        EXPECT_EQ(files_seen, files_.size());
    }

    zanth_test::TempFolder root_;
    std::map<std::string, Bytes> files_;
};

TEST_F(ZipOracleTest, ArchivesOfInfoZipListAndReadAsTheOraclesSay) {
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"deflated.zip", {"-9"}},
        {"stored.zip", {"-0"}},
        {"forced-zip64.zip", {"-fz"}},
    };
    for (const auto& kind : cases) {
        SCOPED_TRACE(kind.name);
        // The options go before the archive's name, and "." comes last as the thing to pack. The
        // command runs inside the source folder, so the stored names are relative and equal the
        // keys of files_.
        std::vector<std::string> args{"zip", "-q", "-r"};
        args.insert(args.end(), kind.options.begin(), kind.options.end());
        args.insert(args.end(), {out(kind.name).string(), "."});
        zip_test::run_ok(args, source());
        expect_contents(out(kind.name));
    }
}

TEST_F(ZipOracleTest, StreamedArchiveWithDataDescriptorsReads) {
    // Writing to a pipe, zip cannot seek back: sizes and CRCs follow the data.
    const std::string streamed = zip_test::run_ok({"zip", "-q", "-r", "-", "."}, source()).out;
    zip_test::write_bytes(out("streamed.zip"), zip_test::as_bytes(streamed));
    OpenStatus status = OpenStatus::InvalidZip;
    const std::unique_ptr<Archive> archive = Archive::open_file(out("streamed.zip"), status);
    ASSERT_EQ(status, OpenStatus::Ok);
    // Bit 3 of the flags says that sizes and CRC follow the data. Without this check the test
    // could pass on an archive that never exercises that path.
    EXPECT_NE(archive->find("bin/noise.bin")->flags & 0x08, 0) << "expected a data descriptor";
    expect_contents(out("streamed.zip"));
}

TEST_F(ZipOracleTest, ZstandardEntriesExtractAsBsdtarAnd7zzExtractThem) {
    // The same files are packed twice, first plainly and then with both options; the trace label
    // tells the rounds apart.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--zip64", "--descriptor"}}) {
        SCOPED_TRACE(options.empty() ? "plain" : "zip64 with descriptors");
        std::vector<std::string> args = options;
        // Methods are dealt out in the map's sorted order: the first four names get Zstandard,
        // "name with space.txt" is deflated and the UTF-8 name, which sorts last, is stored.
        // Adding a sample file shifts who gets what.
        const char* methods[] = {"zstd", "zstd", "zstd", "zstd", "deflate", "stored"};
        std::size_t index = 0;
        for (const auto& [name, bytes] : files_) {
            // Each argument reads method:name=path, for example zstd:mod.json= followed by the
            // path of that file in the source folder.
            args.push_back(std::string(methods[index++ % std::size(methods)]) + ":" + name + "=" +
                           (source() / name).string());
        }
        zip_test::zip_fixture(out("zstd.zip"), args);
        expect_contents(out("zstd.zip"));

        OpenStatus status = OpenStatus::InvalidZip;
        const std::unique_ptr<Archive> archive = Archive::open_file(out("zstd.zip"), status);
        ASSERT_EQ(status, OpenStatus::Ok);
        // No folders need skipping here, because the arguments name files only.
        for (const zanth::zip::Entry& entry : archive->entries()) {
            SCOPED_TRACE(entry.name);
            Bytes ours;
            ASSERT_EQ(archive->read(entry, ours, 1 << 20), ReadStatus::Ok);
            const std::string archive_path = out("zstd.zip").string();
            // Both tools write the entry to standard output, so the captured bytes can be compared
            // with ours without unpacking to disk.
            EXPECT_EQ(zip_test::as_bytes(zip_test::run_ok({"bsdtar", "-xOf", archive_path, std::string(entry.name)}).out),
                      ours);
            EXPECT_EQ(zip_test::as_bytes(zip_test::run_ok({"7zz", "x", "-so", archive_path, std::string(entry.name)}).out),
                      ours);
        }
    }
}

} // namespace zip_oracle_test
