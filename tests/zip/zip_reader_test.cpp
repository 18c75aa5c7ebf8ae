// The reader's refusals and limits: files that are no archive, damaged directories, entries whose
// headers lie about their size or checksum (the checksum checked or not), entries it cannot decode,
// buffers too small, offsets beyond 4 GiB, exact names and names given twice (the first or the last
// found), and several threads reading one archive at once.
#include "tests/zip/zip_tools.h"
#include "zip/archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace zip_reader_test {

using zanth::zip::Archive;
using zanth::zip::ArchiveOptions;
using zanth::zip::Entry;
using zanth::zip::OpenStatus;
using zanth::zip::ReadStatus;
using zip_test::Bytes;

// GoogleTest builds a new fixture object for each test, so each test works in its own temporary
// folder and may reuse names such as "made.zip" without meeting another test's files.
class ZipReaderTest : public ::testing::Test {
protected:
    std::filesystem::path path(const std::string& name) const { return folder_.path() / name; }

    // An archive made by zip from the given files, in order, with the given options.
    Bytes make_zip(const std::vector<std::pair<std::string, Bytes>>& files,
                   std::vector<std::string> options = {}) {
        // -q keeps zip quiet and -X leaves out extra file attributes. The caller's options must
        // come before the archive's name, and the entry names after it.
        std::vector<std::string> args{"zip", "-q", "-X"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path("made.zip").string());
        for (const auto& [name, bytes] : files) {
            // The files go under "in", and zip runs in that folder, so the names it stores are
            // exactly the relative names given here.
            zip_test::write_bytes(path("in") / name, bytes);
            args.push_back(name);
        }
        // zip adds to an archive that already exists. Tests that call make_zip more than once
        // would otherwise carry entries over from the call before.
        std::filesystem::remove(path("made.zip"));
        zip_test::run_ok(args, path("in"));
        return zip_test::read_bytes(path("made.zip"));
    }

    // Opens the archive from memory and reads entry 0. Opening is expected to succeed even for
    // damaged input, so this suits only damage that shows up on reading. The default limit is 16
    // MiB (1 << 24).
    static ReadStatus read_first(const Bytes& archive_bytes, Bytes& out, std::uint64_t limit = 1 << 24,
                                 const ArchiveOptions& options = {}) {
        OpenStatus status = OpenStatus::InvalidZip;
        const std::unique_ptr<Archive> archive = Archive::open_memory(archive_bytes, status, options);
        EXPECT_EQ(status, OpenStatus::Ok);
        // EXPECT_EQ does not stop the test, so a null archive still gets here. It is reported as
        // Corrupt rather than dereferenced.
        return archive ? archive->read(archive->entries().at(0), out, limit) : ReadStatus::Corrupt;
    }

    zanth_test::TempFolder folder_;
};

// Each damaged case is a copy of one good archive with a single thing changed, so a refusal can be
// traced to that change. Both ways of opening must refuse it with the same status.
TEST_F(ZipReaderTest, WhatIsNoUsableArchiveIsRefusedAtOpening) {
    const Bytes good = make_zip({{"a.txt", zip_test::as_bytes("alpha\n")}});
    const std::size_t directory = zip_test::central_record(good, 0);
    Bytes wrong_signature = good;
    wrong_signature[directory] = 'X';
    Bytes header_past_end = good;
    // Offset 42 of a central record holds where the local header starts. Setting it to the
    // archive's size points just past the last byte.
    zip_test::put_le32(header_past_end, directory + 42, static_cast<std::uint32_t>(good.size()));
    Bytes second_disk = good;
    // zip wrote no comment, so the end record starts 22 bytes before the end. Its offset 4 is the
    // number of this disk, and 1 claims that an earlier disk exists.
    second_disk[good.size() - 22 + 4] = 1;
    Bytes directory_past_end = good;
    // Offset 16 of the end record says where the central directory starts; here it is made to
    // start where the file ends.
    zip_test::put_le32(directory_past_end, good.size() - 22 + 16, static_cast<std::uint32_t>(good.size()));
    // The cut case loses one byte only, which leaves 21 of the end record's 22 bytes.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"ten bytes of text", zip_test::as_bytes("not a zip\n")},
        {"cut before its end record", Bytes(good.begin(), good.end() - 1)},
        {"central record without its signature", wrong_signature},
        {"local header past the end", header_past_end},
        {"spanning two disks", second_disk},
        {"directory past the end", directory_past_end},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        // The status starts as the opposite of what is expected, so an open that never sets it
        // fails the test.
        OpenStatus status = OpenStatus::Ok;
        EXPECT_EQ(Archive::open_memory(bad.bytes, status), nullptr);
        EXPECT_EQ(status, OpenStatus::InvalidZip);
        zip_test::write_bytes(path("bad.zip"), bad.bytes);
        EXPECT_EQ(Archive::open_file(path("bad.zip"), status), nullptr);
        EXPECT_EQ(status, OpenStatus::InvalidZip);
    }
}

// Without a comment the end record is the file's last 22 bytes; with one it is searched for.
TEST_F(ZipReaderTest, ArchivesOpenFromAFileWithOrWithoutAComment) {
    const Bytes plain =
        make_zip({{"a.txt", zip_test::as_bytes("alpha\n")}, {"b.txt", zip_test::as_bytes("beta\n")}});
    Bytes commented = plain;
    // The comment's last four bytes are the end record's signature with nothing after them. A
    // backward search meets them first and has to go on to the real record.
    const std::string comment = "a comment that ends like an end record's first bytes: PK\x05\x06";
    commented.insert(commented.end(), comment.begin(), comment.end());
    // Offset 20 of the end record is the comment's length, two bytes with the low one first. The
    // comment has 58 bytes, so setting the low byte is enough; a comment over 255 bytes would need
    // both.
    commented[plain.size() - 22 + 20] = static_cast<std::uint8_t>(comment.size());
    const Bytes* archives[] = {&plain, &commented};
    for (const Bytes* bytes : archives) {
        zip_test::write_bytes(path("read.zip"), *bytes);
        OpenStatus status = OpenStatus::InvalidZip;
        const std::unique_ptr<Archive> archive = Archive::open_file(path("read.zip"), status);
        // ASSERT rather than EXPECT, because the lines below dereference the archive, which is
        // null after a failed open.
        ASSERT_EQ(status, OpenStatus::Ok) << (bytes == &plain ? "plain" : "commented");
        ASSERT_EQ(archive->entries().size(), 2u);
        EXPECT_EQ(archive->entries()[1].name, "b.txt");
        Bytes out;
        EXPECT_EQ(archive->read(archive->entries()[1], out, 1 << 20), ReadStatus::Ok);
        EXPECT_EQ(out, zip_test::as_bytes("beta\n"));
    }
}

TEST_F(ZipReaderTest, WhatIsNoRegularFileIsAFileError) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // reader that opened it in the plain way would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder"));
    for (const char* name : {"missing.zip", "fifo", "folder"}) {
        SCOPED_TRACE(name);
        OpenStatus status = OpenStatus::Ok;
        EXPECT_EQ(Archive::open_file(path(name), status), nullptr);
        EXPECT_EQ(status, OpenStatus::FileError);
    }
}

TEST_F(ZipReaderTest, EntriesWhoseHeadersLieAreNotRead) {
    // 50004 bytes that deflate well. The different ending makes a result that lost its last bytes
    // unequal to the text.
    const Bytes text = zip_test::as_bytes(std::string(50000, 'z') + "tail");
    // -0 stores the text and -9 deflates it, so each lie is tried on both ways of decoding.
    for (const char* option : {"-0", "-9"}) {
        SCOPED_TRACE(option);
        const Bytes good = make_zip({{"big.txt", text}}, {option});
        const std::size_t record = zip_test::central_record(good, 0);
        // Returns a copy of the good archive with one 32-bit field of the central record replaced.
        // The fields used below are 16 for the CRC-32 and 24 for the uncompressed size.
        const auto with = [&](std::size_t field, std::uint32_t value) {
            Bytes bytes = good;
            zip_test::put_le32(bytes, record + field, value);
            return bytes;
        };
        // The first entry's local header opens the file, so spoiling byte 0 breaks its signature
        // while the central directory stays whole and the archive still opens.
        const std::size_t local = 0;
        Bytes bad_local = good;
        bad_local[local] = 'X';
        // The text has 50004 bytes, so the declared sizes 1000 and 50005 miss it on either side,
        // and both are refused even without the checksum. 0x7FFFFFFF is far over the 16 MiB limit,
        // so it is TooLarge rather than Corrupt. Only the wrong CRC-32 gives a different result
        // when checking is off.
        const struct {
            const char* what;
            Bytes bytes;
            ReadStatus expected;
            ReadStatus unchecked; // where the CRC-32 is not checked
        } cases[] = {
            {"size declared smaller", with(24, 1000), ReadStatus::Corrupt, ReadStatus::Corrupt},
            {"size declared larger", with(24, static_cast<std::uint32_t>(text.size() + 1)),
             ReadStatus::Corrupt, ReadStatus::Corrupt},
            {"wrong CRC-32", with(16, 0x12345678), ReadStatus::Corrupt, ReadStatus::Ok},
            {"size beyond the limit", with(24, 0x7FFF'FFFF), ReadStatus::TooLarge, ReadStatus::TooLarge},
            {"no local header", bad_local, ReadStatus::Corrupt, ReadStatus::Corrupt},
        };
        for (const auto& lie : cases) {
            SCOPED_TRACE(lie.what);
            // The buffer starts with old bytes to show that a failed read empties it rather than
            // leaving them for the caller to mistake for data.
            Bytes out{1, 2, 3};
            EXPECT_EQ(read_first(lie.bytes, out), lie.expected);
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(read_first(lie.bytes, out, 1 << 24, {.check_crc32 = false}), lie.unchecked);
            // With the checksum unchecked, the wrong CRC-32 still yields the full text; the other
            // lies yield nothing.
            EXPECT_EQ(out, lie.unchecked == ReadStatus::Ok ? text : Bytes{});
        }
        Bytes out;
        // The untouched archive must read, or the refusals above would prove nothing about the
        // changed fields.
        EXPECT_EQ(read_first(good, out), ReadStatus::Ok);
        EXPECT_EQ(out, text);
    }
}

TEST_F(ZipReaderTest, BombIsRefusedByItsDeclaredSizeAndByWhatItInflatesTo) {
    const Bytes zeros(16 << 20, 0);
    Bytes bomb = make_zip({{"bomb.bin", zeros}}, {"-9"});
    // 16 MiB of zeros must pack into less than 100 KiB, or the archive would not be a bomb and the
    // checks below would mean little.
    ASSERT_LT(bomb.size(), 100u << 10);
    Bytes out;
    // The limit is 1 MiB and the honest header declares 16 MiB, so the declared size alone is
    // enough to refuse it.
    EXPECT_EQ(read_first(bomb, out, 1 << 20), ReadStatus::TooLarge);
    // Declared small enough, it still stops where the declared size ends.
    zip_test::put_le32(bomb, zip_test::central_record(bomb, 0) + 24, 1 << 20);
    // The header now declares 1048576 bytes, exactly the limit, so the size check passes. The data
    // still inflates to 16 times that, which contradicts the header and makes the entry Corrupt,
    // not TooLarge.
    EXPECT_EQ(read_first(bomb, out, 1 << 20), ReadStatus::Corrupt);
    EXPECT_TRUE(out.empty());
}

TEST_F(ZipReaderTest, EntriesItCannotDecodeAreListedButUnsupported) {
    // Long enough that zip keeps the method it was asked for rather than storing.
    const Bytes text = zip_test::as_bytes(std::string(4000, 's') + "ecret words\n");
    // Encryption is a flag apart from the method: the encrypted entry still says deflate, which
    // the reader can decode. is_readable() therefore has to look at both.
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::uint16_t method;
        bool encrypted;
    } cases[] = {
        {"bzip2", {"-Z", "bzip2"}, 12, false},
        {"encrypted", {"-P", "password"}, zanth::zip::method_deflate, true},
    };
    for (const auto& kind : cases) {
        SCOPED_TRACE(kind.what);
        const Bytes bytes = make_zip({{"x.txt", text}}, kind.options);
        OpenStatus status = OpenStatus::InvalidZip;
        const std::unique_ptr<Archive> archive = Archive::open_memory(bytes, status);
        // An entry that cannot be decoded must not stop the archive from opening, since its other
        // entries may be fine. The refusal comes only when that entry is read.
        ASSERT_EQ(status, OpenStatus::Ok);
        const Entry* entry = archive->find("x.txt");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->method, kind.method);
        EXPECT_EQ(entry->is_encrypted(), kind.encrypted);
        EXPECT_FALSE(entry->is_readable());
        Bytes out;
        EXPECT_EQ(archive->read(*entry, out, 1 << 20), ReadStatus::Unsupported);
    }
}

TEST_F(ZipReaderTest, ReadIntoACallersBufferNeedsRoomForTheWholeEntry) {
    const Bytes text = zip_test::as_bytes("exactly this\n");
    const Bytes bytes = make_zip({{"t.txt", text}}, {"-9"});
    OpenStatus status = OpenStatus::InvalidZip;
    const std::unique_ptr<Archive> archive = Archive::open_memory(bytes, status);
    ASSERT_EQ(status, OpenStatus::Ok);
    const Entry& entry = archive->entries().at(0);
    // The text has 13 bytes and this buffer 12, one too few. The 0xEE filling shows whether
    // anything was written before the refusal.
    Bytes small(text.size() - 1, 0xEE);
    EXPECT_EQ(archive->read_into(entry, small), ReadStatus::TooLarge);
    EXPECT_EQ(small, Bytes(text.size() - 1, 0xEE)) << "nothing written";
    // 17 bytes for 13 of text: the entry must fill the front, and the last byte must keep its
    // 0xEE. Extra room is no error.
    Bytes room(text.size() + 4, 0xEE);
    EXPECT_EQ(archive->read_into(entry, room), ReadStatus::Ok);
    EXPECT_EQ(Bytes(room.begin(), room.begin() + std::ptrdiff_t(text.size())), text);
    EXPECT_EQ(room.back(), 0xEE);
}

TEST_F(ZipReaderTest, ZstandardFrameShorterThanDeclaredIsCorrupt) {
    const Bytes text = zip_test::as_bytes(std::string(3000, 'q'));
    zip_test::write_bytes(path("q.txt"), text);
    zip_test::zip_fixture(path("z.zip"), {"zstd:q.txt=" + path("q.txt").string()});
    Bytes bytes = zip_test::read_bytes(path("z.zip"));
    Bytes out;
    EXPECT_EQ(read_first(bytes, out), ReadStatus::Ok);
    EXPECT_EQ(out, text);
    // The frame holds 3000 bytes and the header now claims 3001. The same archive read well just
    // above, so only the declared size can cause the refusal.
    zip_test::put_le32(bytes, zip_test::central_record(bytes, 0) + 24, 3001);
    EXPECT_EQ(read_first(bytes, out), ReadStatus::Corrupt);
}

// The start of an entry reads without the rest, which may be damaged; an entry shorter than asked for
// reads whole, and one whose data ends before its declared size does not read.
TEST_F(ZipReaderTest, TheStartOfAnEntryReadsWithoutTheRest) {
    Bytes text = zip_test::as_bytes("DDS " + std::string(100000, 'd'));
    // Noise hardly compresses, so the packed entry stays long under each method, and the byte
    // damaged at its end lies far from the start being read.
    const Bytes noise = zip_test::noise(100000, 5);
    text.insert(text.end(), noise.begin(), noise.end());
    zip_test::write_bytes(path("big"), text);
    zip_test::write_bytes(path("short"), zip_test::as_bytes("ab"));
    for (const std::string method : {"stored", "deflate", "zstd"}) {
        SCOPED_TRACE(method);
        zip_test::zip_fixture(path(method + ".zip"), {method + ":big=" + path("big").string(),
                                                      method + ":short=" + path("short").string()});
        const Bytes good = zip_test::read_bytes(path(method + ".zip"));
        // The big entry's last stored byte, just before the short entry's local header.
        const std::size_t short_record = zip_test::central_record(good, 1);
        std::size_t short_local = 0;
        // Reads the 32-bit local header offset, stored low byte first, by going from its highest
        // byte down: bytes 10 02 00 00 in hexadecimal give 0x210, or 528.
        for (int i = 3; i >= 0; --i)
            short_local = short_local << 8 | good.at(short_record + 42 + std::size_t(i));
        Bytes damaged = good;
        // Flipping all eight bits is certain to change the byte, whatever value it had.
        damaged.at(short_local - 1) ^= 0xFF;
        Bytes longer_declared = good;
        // The short entry holds 2 bytes and now declares 10. Asked for 4, the reader can't take
        // the early end for a short entry and must report it.
        zip_test::put_le32(longer_declared, short_record + 24, 10);
        const struct {
            const char* what;
            // The rows refer to the archives above instead of copying them, so those must outlive
            // the table.
            const Bytes& bytes;
            std::size_t entry;
            std::size_t count;
            ReadStatus expected;
            std::string start;
        } cases[] = {
            {"the start", good, 0, 4, ReadStatus::Ok, "DDS "},
            {"nothing", good, 0, 0, ReadStatus::Ok, ""},
            {"a short entry whole", good, 1, 4, ReadStatus::Ok, "ab"},
            {"the start before damage", damaged, 0, 4, ReadStatus::Ok, "DDS "},
            {"an entry longer than its data", longer_declared, 1, 4, ReadStatus::Corrupt, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            OpenStatus status = OpenStatus::InvalidZip;
            const std::unique_ptr<Archive> archive = Archive::open_memory(c.bytes, status);
            ASSERT_EQ(status, OpenStatus::Ok);
            Bytes out{1, 2, 3};
            EXPECT_EQ(archive->read_start(archive->entries().at(c.entry), out, c.count), c.expected);
            EXPECT_EQ(out, zip_test::as_bytes(c.start));
        }
        Bytes whole;
        // Reading the whole entry must fail. Otherwise the damage would have missed the data, and
        // the good start read above would show nothing.
        EXPECT_EQ(read_first(damaged, whole), ReadStatus::Corrupt) << "the damage is there";
    }
}

TEST_F(ZipReaderTest, Zip64OffsetsBeyondFourGibibytes) {
    // A sparse hole of 5 GiB before the entries: nothing but the records is ever written.
    const Bytes noise = zip_test::noise(5000, 3);
    zip_test::write_bytes(path("n.bin"), noise);
    // The script makes these archives because the test needs a leading gap and Zstandard entries.
    // The archive is then opened from its file, which spares loading 5 GiB into memory.
    zip_test::zip_fixture(path("far.zip"),
                          {"--gap", std::to_string(5ull << 30), "deflate:a/n.bin=" + path("n.bin").string(),
                           "zstd:b/n.bin=" + path("n.bin").string()});
    OpenStatus status = OpenStatus::InvalidZip;
    const std::unique_ptr<Archive> archive = Archive::open_file(path("far.zip"), status);
    ASSERT_EQ(status, OpenStatus::Ok);
    ASSERT_EQ(archive->entries().size(), 2u);
    for (const Entry& entry : archive->entries()) {
        SCOPED_TRACE(entry.name);
        // 5 << 30 is 5368709120, above the 4294967295 that a 32-bit offset can hold, so a reader
        // that ignored the Zip64 fields would fail here. The check is "at least" because the
        // second entry lies behind the first.
        EXPECT_GE(entry.local_header_offset, 5ull << 30);
        Bytes out;
        EXPECT_EQ(archive->read(entry, out, 1 << 20), ReadStatus::Ok);
        EXPECT_EQ(out, noise);
    }
}

// Names alike but for letter case, separator, a trailing slash or blank, and names of every length
// the lookup reads in its own way, each found as itself and nothing else.
TEST_F(ZipReaderTest, NamesMatchExactly) {
    const std::vector<std::string> names{"Dir/same",
                                         "dir/same",
                                         "Dir\\same",
                                         "Dir/same/",
                                         "Dir/same ",
                                         "a",
                                         "ab",
                                         "abc",
                                         "abcd",
                                         "abcdefg",
                                         "abcdefgh",
                                         "abcdefghi",
                                         "textures/0123456789abcdef.png",
                                         "sixteen_bytes_16",
                                         "a/name/longer/than/thirty/two/bytes.txt"};
    std::vector<std::string> args;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each entry's content comes from a numbered file, "in0", "in1" and so on, because the
        // entry names can't all be files on disk: "Dir/same" and "Dir/same/" would collide.
        zip_test::write_bytes(path("in" + std::to_string(i)), zip_test::as_bytes(std::to_string(i)));
        args.push_back((i % 2 ? "deflate:" : "stored:") + names[i] + "=" +
                       path("in" + std::to_string(i)).string());
    }
    zip_test::zip_fixture(path("alike.zip"), args);
    OpenStatus status = OpenStatus::InvalidZip;
    const std::unique_ptr<Archive> archive = Archive::open_file(path("alike.zip"), status);
    ASSERT_EQ(status, OpenStatus::Ok);
    ASSERT_EQ(archive->entries().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Compares addresses, not names: name i must lead to the very entry i, which relies on the
        // script keeping the order of its arguments.
        EXPECT_EQ(archive->find(names[i]), &archive->entries()[i]) << names[i];
    }
    // Near misses: a last part alone, a leading slash, another letter case, a name cut short by
    // one letter, and one a letter longer than a stored name.
    for (const char* other : {"same", "/Dir/same", "DIR/SAME", "Dir/sam", "abcdefghij", ""}) {
        EXPECT_EQ(archive->find(other), nullptr) << other;
    }
    // Names that are merely alike must not count as repeated.
    EXPECT_EQ(archive->first_repeated(), nullptr);
}

// Two entries of one name, as an archive appended to holds: the archive opens, from a file and from
// memory, and the lookup finds the first or the last of them as asked, every other name still its own
// entry. zip stores no name twice, so the second entry's name is made the first one's in both its
// headers; the outside tools accept each archive, so nothing else about it is wrong.
TEST_F(ZipReaderTest, TwoEntriesOfOneNameOpenWithTheFirstOrTheLastFound) {
    std::vector<std::string> many;
    // Numbers from 10000 up all have five digits, so each name has the same length, and
    // "f/10500.txt" sits at index 500 of the 1001.
    for (int i = 10000; i < 11000; ++i) many.push_back("f/" + std::to_string(i) + ".txt");
    many.push_back("g/10500.txt");
    // In each row `second` and `name` have the same length. The renaming below writes over bytes
    // in place, so a different length would shift the offsets and damage the archive.
    const struct {
        const char* what;
        std::vector<std::string> names; // files, and folders where the name ends in "/"
        std::string second;             // renamed to `name`
        std::string name;
    } cases[] = {
        {"a file", {"Dir/same", "Dir/samf"}, "Dir/samf", "Dir/same"},
        {"a folder", {"folder_a/", "folder_a/f", "folder_b/"}, "folder_b/", "folder_a/"},
        {"the last of 1001 repeating one of the middle", many, "g/10500.txt", "f/10500.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path in = path(std::string("in ") + c.what);
        std::vector<std::string> args{"zip", "-q", "-X", path("twice.zip").string()};
        for (const std::string& name : c.names) {
            if (name.ends_with('/')) {
                std::filesystem::create_directories(in / name);
            } else {
                zip_test::write_bytes(in / name, zip_test::as_bytes("x"));
            }
            args.push_back(name);
        }
        // Without this, zip would add this case's files to the archive of the case before.
        std::filesystem::remove(path("twice.zip"));
        zip_test::run_ok(args, in);
        Bytes image = zip_test::read_bytes(path("twice.zip"));
        int renamed = 0;
        // Finds each occurrence of the second name and writes the first name over it. std::copy
        // returns the position after the written bytes, so the search goes on from there.
        for (auto at = image.begin();
             (at = std::search(at, image.end(), c.second.begin(), c.second.end())) != image.end();
             ++renamed) {
            at = std::copy(c.name.begin(), c.name.end(), at);
        }
        // More than two hits would mean that other bytes were changed too; fewer, that one header
        // kept the old name and the two disagree.
        ASSERT_EQ(renamed, 2) << "the local and the central header";
        zip_test::write_bytes(path("twice.zip"), image);
        EXPECT_EQ(fixtures::run_tool({"7zz", "t", path("twice.zip").string()}, "").status, 0);

        for (const ArchiveOptions::Repeated kept :
             {ArchiveOptions::Repeated::First, ArchiveOptions::Repeated::Last}) {
            for (const bool from_file : {true, false}) {
                SCOPED_TRACE(std::string(kept == ArchiveOptions::Repeated::First ? "first" : "last") +
                             (from_file ? " from a file" : " from memory"));
                OpenStatus status = OpenStatus::InvalidZip;
                const std::unique_ptr<Archive> archive =
                    from_file ? Archive::open_file(path("twice.zip"), status, {.repeated = kept})
                              : Archive::open_memory(image, status, {.repeated = kept});
                ASSERT_EQ(status, OpenStatus::Ok);
                // Gathers the entries of the repeated name in archive order, so named[0] is the
                // first and named[1] the last.
                std::vector<const Entry*> named;
                for (const Entry& entry : archive->entries()) {
                    if (entry.name == c.name) {
                        named.push_back(&entry);
                    } else {
                        EXPECT_EQ(archive->find(entry.name), &entry) << entry.name;
                    }
                }
                ASSERT_EQ(named.size(), 2u);
                // The repeat reported is the second entry of the name under either setting; the
                // option only changes what find() returns.
                EXPECT_EQ(archive->first_repeated(), named[1]);
                EXPECT_EQ(archive->find(c.name),
                          kept == ArchiveOptions::Repeated::First ? named[0] : named[1]);
            }
        }
    }
}

TEST_F(ZipReaderTest, ThreadsReadOneArchiveAtOnce) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (unsigned i = 0; i < 8; ++i)
        files.emplace_back("f" + std::to_string(i), zip_test::noise(300000 + i, i));
    // The returned bytes are not needed; the call is made for the "made.zip" it leaves in the
    // folder.
    make_zip(files, {"-1"});
    OpenStatus status = OpenStatus::InvalidZip;
    const std::unique_ptr<Archive> archive = Archive::open_file(path("made.zip"), status);
    ASSERT_EQ(status, OpenStatus::Ok);
    // One counter for each thread, all made before the threads start, so no two threads write the
    // same element and no lock is needed.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // `t` is captured by value because the loop changes it while earlier threads run; the rest
        // is shared by reference.
        readers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    // Each thread starts at a different file and wraps round: thread 2 at i = 7
                    // picks (7 + 2) % 8 = 1. The threads thus tend to read different entries at
                    // the same moment.
                    const std::size_t pick = (i + t) % files.size();
                    Bytes out;
                    const Entry* entry = archive->find(files[pick].first);
                    if (entry == nullptr || archive->read(*entry, out, 1 << 20) != ReadStatus::Ok ||
                        out != files[pick].second) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    // The joins must come before the counters are read, and before the archive and files that the
    // threads refer to go away.
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace zip_reader_test
