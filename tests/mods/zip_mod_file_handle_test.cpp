// Mod packages that are zip archives, made by Info-ZIP's zip, read through the handle from a file
// and from memory: exact names, empty entries, entries that exist but do not read (each with its
// reason), data descriptors, the limits per kind of file, lying headers, and what is no archive at
// all.
#include "mods/zip_mod_file_handle.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <optional>

namespace zip_mod_file_handle_test {

using vexil::mods::ModOpenError;
using vexil::mods::ZipModFileHandle;
using Read = vexil::mods::PackageFileRead;
using zip_test::Bytes;

// These 40 bytes are the usual content of an entry, compared byte for byte after reading; the
// lying header below is derived from their size.
const Bytes manifest = zip_test::as_bytes(R"({"id": "zip_handle", "version": "1.2.3"})");

// Gives each test its own temporary folder, in which the archives and the files they are made from
// lie side by side.
class ZipModFileHandleTest : public ::testing::Test {
protected:
    std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }

    // A package of the given files, written by zip with `options` in a folder of its own.
    std::filesystem::path package(const std::string& name,
                                  const std::vector<std::pair<std::string, Bytes>>& files,
                                  std::vector<std::string> options = {}) {
        // The input folder is named after the archive, so packages with different names never
        // share input files.
        const std::filesystem::path in = path(name + ".in");
        std::vector<std::string> args{"zip", "-q"};
        // The order is that of zip's command line: options, then the archive, then the entries.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path(name).string());
        for (const auto& [file, bytes] : files) {
            zip_test::write_bytes(in / file, bytes);
            args.push_back(file);
        }
        // zip runs inside the input folder, so entries get the short names given here, such as
        // "x/mod.json", while the archive itself is named by its path in the test folder.
        zip_test::run_ok(args, in);
        return path(name);
    }

    zanth_test::TempFolder folder_;
};

TEST_F(ZipModFileHandleTest, ReadsAndExistenceFromAFileAndFromMemory) {
    // 8 MiB, well above the 1 MiB limit of mod.json, yet tiny once compressed.
    const Bytes zeros(8 << 20, 0);
    // A long run of one letter, so that compression pays off and zip does not simply store the
    // entry.
    const Bytes long_text = zip_test::as_bytes(std::string(4000, 'b') + "inary");
    // Writing to a pipe, zip puts sizes and CRCs in data descriptors after the data.
    zip_test::write_bytes(path("streamed.in") / "mod.json", manifest);
    // The archive arrives as the captured standard output and is written to a file afterwards, so
    // this package does not go through package().
    const std::string streamed = zip_test::run_ok({"zip", "-q", "-", "mod.json"}, path("streamed.in")).out;
    zip_test::write_bytes(path("streamed.nrm"), zip_test::as_bytes(streamed));

    const std::filesystem::path stored = package("stored.nrm", {{"mod.json", manifest}}, {"-0"});
    const std::filesystem::path deflated = package("deflated.nrm", {{"mod.json", manifest}}, {"-9"});
    const std::filesystem::path top_folder = package("top.nrm", {{"x/mod.json", manifest}});
    const std::filesystem::path upper = package("upper.nrm", {{"MOD.JSON", manifest}});
    const std::filesystem::path empty = package("empty.nrm", {{"thumb.png", {}}});
    const std::filesystem::path bzip2 =
        package("bzip2.nrm", {{"mod_binary.bin", long_text}}, {"-Z", "bzip2"});
    const std::filesystem::path encrypted =
        package("encrypted.nrm", {{"mod.json", manifest}}, {"-P", "secret"});
    // Both entries hold the same bytes, so a different outcome can only come from the name and the
    // limit that goes with it.
    const std::filesystem::path bomb =
        package("bomb.nrm", {{"mod.json", zeros}, {"patch.bps", zeros}}, {"-9"});
    // The change is made to a copy, so the deflated archive stays intact for its own case.
    Bytes lying = zip_test::read_bytes(deflated);
    // Offset 24 of a central directory record is the uncompressed size. It now says 39 for an
    // entry of 40 bytes, while the data and the local header stay as zip wrote them.
    zip_test::put_le32(lying, zip_test::central_record(lying, 0) + 24,
                       static_cast<std::uint32_t>(manifest.size() - 1));
    zip_test::write_bytes(path("lying.nrm"), lying);

    // Existence and contents are separate because an entry can be listed and still not be
    // readable: the bzip2 one exists, gives no contents and reports Unsupported.
    const struct {
        const char* what;
        std::filesystem::path archive;
        std::string name;
        bool exists;
        std::optional<Bytes> contents; // nothing: not found
        Read outcome;
    } cases[] = {
        {"stored", stored, "mod.json", true, manifest, Read::Ok},
        {"deflated", deflated, "mod.json", true, manifest, Read::Ok},
        {"data descriptors", path("streamed.nrm"), "mod.json", true, manifest, Read::Ok},
        {"under a top folder", top_folder, "mod.json", false, std::nullopt, Read::Missing},
        {"under a top folder, by its full name", top_folder, "x/mod.json", true, manifest, Read::Ok},
        {"other letter case", upper, "mod.json", false, std::nullopt, Read::Missing},
        {"zero length", empty, "thumb.png", true, Bytes{}, Read::Ok},
        {"bzip2", bzip2, "mod_binary.bin", true, std::nullopt, Read::Unsupported},
        {"encrypted", encrypted, "mod.json", true, std::nullopt, Read::Unsupported},
        {"mod.json past its 1 MiB limit", bomb, "mod.json", true, std::nullopt, Read::TooLarge},
        {"the same bytes as a ROM patch", bomb, "patch.bps", true, zeros, Read::Ok},
        {"size header lying", path("lying.nrm"), "mod.json", true, std::nullopt, Read::Damaged},
        {"absent", stored, "thumb.png", false, std::nullopt, Read::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The span given to the second handle does not own its bytes; declaring the image first
        // keeps them alive for as long as that handle.
        const Bytes image = zip_test::read_bytes(c.archive);
        // Both start as an error, so Good has to be written by the constructors.
        ModOpenError file_error = ModOpenError::InvalidZip;
        ModOpenError memory_error = ModOpenError::InvalidZip;
        const ZipModFileHandle from_file(c.archive, file_error);
        const ZipModFileHandle from_memory(std::span<const std::uint8_t>(image), memory_error);
        ASSERT_EQ(file_error, ModOpenError::Good);
        ASSERT_EQ(memory_error, ModOpenError::Good);
        for (const vexil::mods::ModFileHandle* handle :
             {static_cast<const vexil::mods::ModFileHandle*>(&from_file),
              static_cast<const vexil::mods::ModFileHandle*>(&from_memory)}) {
            // Starts as the opposite of the expected answer, so a read that leaves the flag
            // untouched fails: for "stored" it begins false and must become true.
            bool found = !c.contents.has_value();
            const Bytes contents = handle->read_file(c.name, found);
            EXPECT_EQ(found, c.contents.has_value());
            // A failed read returns no bytes, just as a zero-length entry does; only the flag or
            // the outcome tells them apart.
            EXPECT_EQ(contents, c.contents.value_or(Bytes{}));
            EXPECT_EQ(handle->file_exists(c.name), c.exists);
            Read outcome = Read::Ok;
            // The overload that reports a reason must return the same bytes as the one with the
            // flag.
            EXPECT_EQ(handle->read_file(c.name, outcome), contents);
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

TEST_F(ZipModFileHandleTest, WhatIsNoArchiveCannotBeOpened) {
    // These are ten bytes, fewer than the 22 that the end record of even an empty zip archive
    // takes.
    zip_test::write_bytes(path("text.nrm"), zip_test::as_bytes("mod.json\n!"));
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle text(path("text.nrm"), error);
    EXPECT_EQ(error, ModOpenError::InvalidZip);
    const Bytes ten = zip_test::read_bytes(path("text.nrm"));
    ASSERT_EQ(ten.size(), 10u);
    ZipModFileHandle in_memory(std::span<const std::uint8_t>(ten), error);
    EXPECT_EQ(error, ModOpenError::InvalidZip);
    // A path with no file behind it is reported as a file error, distinct from a file whose
    // content is not an archive.
    ZipModFileHandle missing(path("missing.nrm"), error);
    EXPECT_EQ(error, ModOpenError::FileError);
    // A handle that failed to open can still be asked: it returns no bytes, clears the flag, which
    // starts true here, and reports that no entry exists.
    bool found = true;
    EXPECT_TRUE(missing.read_file("mod.json", found).empty());
    EXPECT_FALSE(found);
    EXPECT_FALSE(missing.file_exists("mod.json"));
}

} // namespace zip_mod_file_handle_test
