// The BPS applier: the format's edge cases and the refusals that keep a hostile patch inside its
// bounds, one table; patches of the project's encoder for random pairs; CRC-32 against Python's.
#include "mods/bps_patch.h"
#include "tests/mods/bps_writer.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <sstream>

namespace bps_patch_test {

using bps_test::BpsWriter;
using bps_test::Bytes;
using bps_test::Kind;

// Sixteen bytes, with A at offset 0 and P at 15; the offsets and lengths in the cases below are
// chosen against that size.
const Bytes source = zip_test::as_bytes("ABCDEFGHIJKLMNOP");

Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

// A patch of a header for `source`, the given actions and correct checksums for `target`.
Bytes patch_of(std::uint64_t target_size, const Bytes& target,
               const std::function<void(BpsWriter&)>& actions) {
    // The declared target size is separate from the size of the target bytes, so a case can
    // declare more or less than its actions produce.
    BpsWriter writer(source.size(), target_size);
    actions(writer);
    return writer.finish(source, target);
}

TEST(BpsPatch, EdgeCasesAndRefusals) {
    const Bytes xyz = text("xyzA");
    const Bytes xyz_repeated = text("xyzAAAAAAA");
    // Writes "xyzA", then copies 6 bytes from offset 3 of the result. Only one byte exists there
    // at first, but each copied A becomes the source of the next, which gives ten bytes in all.
    // This works only if the applier copies byte by byte.
    const auto repeat = [&](BpsWriter& w) {
        w.action(bps_test::target_read, 4);
        w.bytes(xyz);
        w.action(bps_test::target_copy, 6);
        w.signed_number(3);
    };
    const Bytes good = patch_of(10, xyz_repeated, repeat);
    const Bytes copied = text("IJKLIJKLABCD");
    // Copy offsets are relative to where the last copy of the same kind ended. The source offset
    // goes from 0 to 8, reads IJKL and stands at 12; the target copy repeats those four bytes from
    // 0; then 12 - 12 = 0 reads ABCD.
    const Bytes mixed = patch_of(copied.size(), copied, [](BpsWriter& w) {
        w.action(bps_test::source_copy, 4);
        w.signed_number(8);
        w.action(bps_test::target_copy, 4);
        w.signed_number(0);
        w.action(bps_test::source_copy, 4);
        w.signed_number(-12);
    });
    // A source read has no offset of its own: it takes the source bytes at the result's current
    // position, here 0 to 15.
    const Bytes read_whole =
        patch_of(source.size(), source, [](BpsWriter& w) { w.action(bps_test::source_read, 16); });
    Bytes bad_magic = good;
    bad_magic[3] = '0';
    // Declares 15 bytes for a source of 16. The junk is inserted in front of the 12 checksum
    // bytes, where actions would be, and the patch checksum no longer fits. The expected 2 instead
    // of 1 shows that the size is compared before either is looked at.
    Bytes wrong_source_size = BpsWriter(source.size() - 1, 4).finish(source, {});
    wrong_source_size.insert(wrong_source_size.end() - 12, {0xFF, 0xFF, 0xFF});
    Bytes metadata_to_end = text("BPS1");
    // The high bit marks the last byte of a number, so these are source size 16, target size 4 and
    // metadata length 5. The five bytes of "meta!" then use up the patch and leave nothing for the
    // checksums.
    metadata_to_end.insert(metadata_to_end.end(), {0x90, 0x84, 0x85, 'm', 'e', 't', 'a', '!'});
    // The checksums are found from the end of the patch, so one more byte shifts all three.
    Bytes one_extra = good;
    one_extra.push_back(0);
    Bytes patch_checksum_changed = good;
    // A patch ends with three 4-byte checksums: source, target, patch. The last byte, the fifth
    // from the end and the ninth from the end are the high bytes of the patch, target and source
    // checksum.
    patch_checksum_changed[good.size() - 1] ^= 0x80;
    Bytes target_checksum_changed = good;
    target_checksum_changed[good.size() - 5] ^= 0x01;
    Bytes source_checksum_changed = good;
    source_checksum_changed[good.size() - 9] ^= 0x01;
    BpsWriter huge_number(source.size(), 4);
    huge_number.number((std::uint64_t{1} << 48) + 1);

    const struct {
        const char* what;
        Bytes patch;
        int expected;
        std::optional<Bytes> result;
    } cases[] = {
        {"target copy from the last byte repeats it", good, 0, xyz_repeated},
        {"source and target copies, backwards and forwards", mixed, 0, copied},
        {"source read of the whole source", read_whole, 0, source},
        {"result shorter than declared",
         patch_of(100, xyz,
                  [&](BpsWriter& w) {
                      // Makes 4 of the 100 declared bytes and still succeeds: the declared size is
                      // an upper limit, not an exact length.
                      w.action(bps_test::target_read, 4);
                      w.bytes(xyz);
                  }),
         0, xyz},
        {"three bytes", text("BPS"), 1, std::nullopt},
        {"magic BPS0", bad_magic, 1, std::nullopt},
        {"metadata to the end", metadata_to_end, 1, std::nullopt},
        {"source of another size, before any action", wrong_source_size, 2, std::nullopt},
        {"source read past the source",
         patch_of(20, {},
                  [](BpsWriter& w) {
                      w.action(bps_test::target_read, 12);
                      w.bytes(Bytes(12, 'x'));
                      // The result is 12 bytes long, so this would read source bytes 12 to 19, of
                      // which only 12 to 15 exist. The declared target of 20 has room, so the
                      // source is the limit that counts.
                      w.action(bps_test::source_read, 8);
                  }),
         1, std::nullopt},
        {"eleven bytes left for the checksums", Bytes(good.begin(), good.end() - 1), 1, std::nullopt},
        {"a byte after the checksums", one_extra, 1, std::nullopt},
        {"target checksum differs", target_checksum_changed, 1, std::nullopt},
        {"patch checksum differs", patch_checksum_changed, 1, std::nullopt},
        {"source checksum differs", source_checksum_changed, 1, std::nullopt},
        {"a number over 2^48", huge_number.finish(source, {}), 1, std::nullopt},
        {"a number cut off by the end", Bytes{'B', 'P', 'S', '1', 0x90, 0x04}, 1, std::nullopt},
        {"declared target over 256 MiB",
         BpsWriter(source.size(), vexil::mods::bps_target_limit + 1).finish(source, {}), 1, std::nullopt},
        {"result past the declared size",
         patch_of(3, xyz,
                  [&](BpsWriter& w) {
                      // The reverse of the short result above: 4 bytes for a declared 3.
                      w.action(bps_test::target_read, 4);
                      w.bytes(xyz);
                  }),
         1, std::nullopt},
        {"target read past the patch",
         patch_of(4000, {}, [](BpsWriter& w) { w.action(bps_test::target_read, 2000); }), 1, std::nullopt},
        {"source copy before the start",
         patch_of(4, {},
                  [](BpsWriter& w) {
                      w.action(bps_test::source_copy, 4);
                      // The source offset starts at 0, so any negative first step leaves the
                      // source.
                      w.signed_number(-1);
                  }),
         1, std::nullopt},
        {"source copy past the end",
         patch_of(8, {},
                  [](BpsWriter& w) {
                      w.action(bps_test::source_copy, 8);
                      // 9 + 8 = 17, one byte past the 16 of the source.
                      w.signed_number(9);
                  }),
         1, std::nullopt},
        {"target copy from the result's end",
         patch_of(8, {},
                  [&](BpsWriter& w) {
                      w.action(bps_test::target_read, 4);
                      w.bytes(xyz);
                      w.action(bps_test::target_copy, 1);
                      // The result holds offsets 0 to 3, so 4 is the first byte not yet written.
                      // Offset 3 is the last valid one, as the first case uses it.
                      w.signed_number(4);
                  }),
         1, std::nullopt},
        {"target copy before the start",
         patch_of(8, {},
                  [&](BpsWriter& w) {
                      w.action(bps_test::target_read, 4);
                      w.bytes(xyz);
                      w.action(bps_test::target_copy, 1);
                      w.signed_number(-1);
                  }),
         1, std::nullopt},
        {"target copy into an empty result",
         patch_of(8, {},
                  [](BpsWriter& w) {
                      w.action(bps_test::target_copy, 1);
                      // Even offset 0 is out of range while nothing has been written.
                      w.signed_number(0);
                  }),
         1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marker bytes that a refused patch must leave in place and an applied one must replace. A
        // case without a result expects exactly these.
        Bytes target{0xAA, 0xBB};
        EXPECT_EQ(vexil::mods::apply_bps_patch(source, c.patch, target), c.expected);
        EXPECT_EQ(target, c.result.value_or(Bytes{0xAA, 0xBB})) << "a failure leaves the result as it was";
    }
}

// A target made from the source by the edits a ROM hack makes: kept ranges, moved ranges, new
// bytes, runs and repeats.
Bytes edited(const Bytes& from, std::mt19937& random) {
    Bytes target;
    // One to 40 pieces of 1 to 600 bytes each. A piece may add nothing, so the target can also
    // come out short or empty.
    const std::size_t pieces = 1 + random() % 40;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t length = 1 + random() % 600;
        switch (random() % 5) {
        case 0: { // kept in place
            // Fixed before the loop, as the target grows inside it. The bytes keep the position
            // they have in the source, and nothing is added once the target is longer than the
            // source.
            const std::size_t start = target.size();
            for (std::size_t i = start; i < from.size() && i < start + length; ++i) target.push_back(from[i]);
            break;
        }
        case 1: // moved
            if (!from.empty()) {
                // The range is cut at the end of the source, so it may be shorter than the length
                // drawn.
                const std::size_t start = random() % from.size();
                target.insert(target.end(), from.begin() + std::ptrdiff_t(start),
                              from.begin() + std::ptrdiff_t(std::min(from.size(), start + length)));
            }
            break;
        case 2: // new
            for (std::size_t i = 0; i < length; ++i) target.push_back(static_cast<std::uint8_t>(random()));
            break;
        case 3: // a run
            target.insert(target.end(), length, static_cast<std::uint8_t>(random()));
            break;
        default: // a repeat of what came before
            if (!target.empty()) {
                const std::size_t start = random() % target.size();
                // May run into the bytes this loop has just added: from "abc" with start 1 and
                // length 5 it appends "bcbcb". The index stays in range because the target grows
                // by one byte with each step.
                for (std::size_t i = 0; i < length; ++i) target.push_back(target[start + i]);
            }
            break;
        }
    }
    return target;
}

TEST(BpsPatch, EncodedPatchesOfRandomPairsApply) {
    // A fixed seed, so that the pair number shown on a failure points to the same case in the next
    // run.
    std::mt19937 random(20240601);
    bps_test::KindCounts total{};
    for (int pair = 0; pair < 40; ++pair) {
        SCOPED_TRACE(pair);
        // The length is 0 to 19999, so an empty source is possible and is allowed for below.
        const Bytes from = zip_test::noise(random() % 20000, random());
        const Bytes to = edited(from, random);
        bps_test::KindCounts counts{};
        const Bytes patch = bps_test::encode_bps(from, to, &counts);
        for (std::size_t kind = 0; kind < counts.size(); ++kind) total[kind] += counts[kind];
        Bytes result;
        ASSERT_EQ(vexil::mods::apply_bps_patch(from, patch, result), 0);
        ASSERT_EQ(result, to);
        if (!from.empty()) {
            // One byte less no longer matches the source size in the patch header, which has to
            // give 2 and not a checksum failure.
            const Bytes shorter(from.begin(), from.end() - 1);
            EXPECT_EQ(vexil::mods::apply_bps_patch(shorter, patch, result), 2);
        }
    }
    // Guards the test itself: if the encoder hardly used one kind of action, the round trips above
    // would say little about how the applier handles it.
    for (std::size_t kind = 0; kind < total.size(); ++kind) EXPECT_GT(total[kind], 10u) << "kind " << kind;
}

TEST(BpsPatch, Crc32AgreesWithPython) {
    zanth_test::TempFolder folder;
    // Python prints one decimal checksum per line, in the order of the file names it is given.
    std::vector<std::string> args{"python3", "-c",
                                  "import sys, zlib\n"
                                  "for name in sys.argv[1:]: print(zlib.crc32(open(name, 'rb').read()))"};
    std::vector<Bytes> samples{
        {}, text("a"), text("123456789"), zip_test::noise(1000, 1), zip_test::noise(65537, 2)};
    // Arguments are added in sample order, so the output lines can be matched to the samples by
    // position alone.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::filesystem::path sample = folder.path() / std::to_string(i);
        zip_test::write_bytes(sample, samples[i]);
        args.push_back(sample.string());
    }
    std::istringstream python(zip_test::run_ok(args).out);
    for (const Bytes& sample : samples) {
        std::uint32_t expected = 0;
        // Stops if Python printed fewer numbers than there are samples, since there would be
        // nothing to compare with.
        ASSERT_TRUE(python >> expected);
        EXPECT_EQ(vexil::mods::crc32(sample), expected) << sample.size() << " bytes";
    }
    // The well-known check value of CRC-32, which holds without relying on Python.
    EXPECT_EQ(vexil::mods::crc32(text("123456789")), 0xCBF43926u);
}

} // namespace bps_patch_test
