// The decoder's failure texts and the edge cases of both methods, on hand-made streams.
#include "erz_stream_builder.h"
#include "gamedata/erz.h"

#include <gtest/gtest.h>

#include <string>

namespace erz_edge_test {

using erz_test::container;
using erz_test::Method1Stream;
using erz_test::Method2Stream;

// Feeds small hand-built containers to zanth::erz::unpack and checks its verdict, its exact error
// text, the bytes it leaves behind and the header it fills in. A test writes its bits through
// Method1Stream or Method2Stream, wraps them with container, and hands the result to run, which
// collects everything in a Result. The stream builders only append, so their calls must come in
// the order in which the decoder reads. container stores a zero unpacked CRC, which does not
// disturb the other tests because a CRC mismatch only clears a header flag.
struct Result {
    bool ok;
    std::string error;
    std::string out;
    zanth::erz::Header header;
};

Result run(const std::vector<uint8_t>& input, bool check_crc = true) {
    Result r{};
    // The output starts with old content, so a decoder that appended to it or failed to clear it
    // would show "stale" in the result.
    std::vector<uint8_t> out{'s', 't', 'a', 'l', 'e'};
    r.ok = zanth::erz::unpack(input.data(), input.size(), out, r.header, r.error, check_crc);
    // Copied on failure too, because several tests check what a failed decode has already
    // produced.
    r.out.assign(out.begin(), out.end());
    return r;
}

// Literal run, distance and length tables with three codes each, enough for values 0 to 3.
Method1Stream small_tables(Method1Stream::Codes& r, Method1Stream::Codes& d, Method1Stream::Codes& m) {
    Method1Stream s;
    // Three 2-bit lengths give the codes 00, 01 and 10. The third symbol covers the values 2 and 3
    // and takes one extra bit: 3 is sent as code 10 followed by a 1. The tables must be written in
    // the order literal runs, distances, lengths.
    r = s.table({2, 2, 2});
    d = s.table({2, 2, 2});
    m = s.table({2, 2, 2});
    return s;
}

// "abc" then one match, then an empty literal run.
std::vector<uint8_t> abc_then_match(uint32_t distance, uint32_t length) {
    Method1Stream::Codes r, d, m;
    Method1Stream s = small_tables(r, d, m);
    // Counts literal runs, not matches. A match sits between two runs, so a single match needs a
    // count of 2 and the empty run that closes the stream.
    s.count(2);
    s.value(r, 3);
    s.literals("abc");
    // A distance is stored less 1 and a length less 2. With small_tables, which reaches value 3,
    // that allows distances 1 to 4 and lengths 2 to 5.
    s.value(d, distance - 1);
    s.value(m, length - 2);
    s.value(r, 0);
    return s.out;
}

TEST(ErzEdge, HeaderFailures) {
    std::vector<uint8_t> good = container(2, 0, {0x3C});
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        std::string error;
    };
    // One byte less than the 18-byte header.
    std::vector<uint8_t> short_input(good.begin(), good.begin() + 17);
    std::vector<uint8_t> bad_magic = good;
    bad_magic[2] = 'X';
    std::vector<uint8_t> too_long = good;
    too_long[11] = 2; // packed size 2, one byte present
    std::vector<uint8_t> method0 = good, method7 = good;
    // Byte 3 of the container is the method number.
    method0[3] = 0;
    method7[3] = 7;
    const Case cases[] = {
        {"17 bytes", short_input, "short header"},
        {"bad magic", bad_magic, "bad magic"},
        {"packed size", too_long, "packed size exceeds input"},
        {"method 0", method0, "unknown method 0"},
        {"method 7", method7, "unknown method 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(c.input);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.out, "") << "out is emptied first";
    }
    // With too few bytes for a header, the fields stay at zero.
    Result r = run(short_input);
    EXPECT_EQ(r.header.method, 0u);
    EXPECT_EQ(r.header.packed_size, 0u);
    // The header fields are filled in before the method is rejected, so a caller can still report
    // them.
    r = run(method7);
    EXPECT_EQ(r.header.method, 7u);
    EXPECT_EQ(r.header.packed_size, 1u);
}

TEST(ErzEdge, EmptyPackedDataOnlyDecodesAnEmptyChunk) {
    Result empty = run(container(1, 0, {}));
    EXPECT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.out, "");
    // With five bytes promised and no data to read a table from, the failure surfaces as a Huffman
    // error rather than as a short output.
    Result five = run(container(1, 5, {}));
    EXPECT_FALSE(five.ok);
    EXPECT_EQ(five.error, "Huffman decode error");
}

TEST(ErzEdge, BothMagicsDecodeAlike) {
    Method2Stream s;
    // A 0 bit announces one literal byte. The whole stream is 0x1E, 'q', 0x00: two unused bits,
    // the 0, the four 1 bits of the end marker and its closing 0 share the first byte.
    s.bits(0, 1);
    s.byte('q');
    s.end();
    Result erz = run(container(2, 1, s.out, "ERZ"));
    Result rnc = run(container(2, 1, s.out, "RNC"));
    ASSERT_TRUE(erz.ok && rnc.ok) << erz.error << rnc.error;
    EXPECT_EQ(erz.out, "q");
    EXPECT_EQ(rnc.out, erz.out);
}

TEST(ErzEdge, Method1Distances) {
    // Distance 3 reaches exactly the first byte produced, the lowest legal source; distance 4
    // below is one too many.
    Result at_start = run(container(1, 5, abc_then_match(3, 2)));
    ASSERT_TRUE(at_start.ok) << at_start.error;
    EXPECT_EQ(at_start.out, "abcab");
    Result before = run(container(1, 5, abc_then_match(4, 2)));
    EXPECT_FALSE(before.ok);
    EXPECT_EQ(before.error, "match before start");
    EXPECT_EQ(before.out, "abc") << "what was produced stays";
    // The match is longer than its distance, so it must be copied byte by byte and read back what
    // it has just written: "abc" plus five times 'c' makes 8 bytes.
    Result repeat = run(container(1, 8, abc_then_match(1, 5)));
    ASSERT_TRUE(repeat.ok) << repeat.error;
    EXPECT_EQ(repeat.out, "abcccccc");
    // The chunk claims 4 bytes, but the match starts at 3 and adds 3, so 6 bytes come out and the
    // decode still succeeds. Callers must cut the output to the unpacked size themselves.
    Result overshoot = run(container(1, 4, abc_then_match(2, 3)));
    ASSERT_TRUE(overshoot.ok) << overshoot.error;
    EXPECT_EQ(overshoot.out, "abcbcb") << "the last chunk is not cut";
}

TEST(ErzEdge, Method1TableCountZeroReusesThePreviousTable) {
    Method1Stream::Codes r, d, m;
    Method1Stream s = small_tables(r, d, m);
    // The first sub-chunk yields "xy" only. As 5 bytes are claimed, the decoder goes on to a
    // second sub-chunk, which starts with its own three tables.
    s.count(1);
    s.value(r, 2);
    s.literals("xy");
    // Each call writes a table with zero codes, one for each of the three tables; the codes r, d
    // and m therefore stay valid for the values that follow.
    s.keep_table();
    s.keep_table();
    s.keep_table();
    s.count(2);
    s.value(r, 1);
    s.literals("z");
    // Value 2 is distance 3 and value 0 is length 2, so the match copies "xy" from the start of
    // the output, across the sub-chunk border.
    s.value(d, 2);
    s.value(m, 0);
    s.value(r, 0);
    Result res = run(container(1, 5, s.out));
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(res.out, "xyzxy");
}

TEST(ErzEdge, Method1SubChunkCountZeroMeans65536Runs) {
    Method1Stream s;
    Method1Stream::Codes r = s.table({1, 1});
    Method1Stream::Codes d = s.table({1});
    Method1Stream::Codes m = s.table({1});
    // The field has 16 bits, so 65536 cannot be written and zero stands for it.
    s.count(0);
    s.value(r, 1);
    s.literals("A");
    // Each round is a match of distance 1 and length 2 followed by an empty run. After the first
    // run these are the other 65535 runs, and the output is 1 + 65535 * 2 = 131071 bytes.
    for (int i = 0; i < 65535; ++i) {
        s.value(d, 0);
        s.value(m, 0);
        s.value(r, 0);
    }
    Result res = run(container(1, 131071, s.out));
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(res.out, std::string(131071, 'A'));

    // The same stream for a one-byte chunk: a damaged stream may not grow the output
    // more than 64 KiB past the unpacked size.
    Result runaway = run(container(1, 1, s.out));
    EXPECT_FALSE(runaway.ok);
    EXPECT_EQ(runaway.error, "runaway method-1 stream");
    // The output grows from 1 in steps of 2, so it lands exactly on the limit of 1 + 65536 bytes
    // before the next match is refused.
    EXPECT_EQ(runaway.out.size(), 65537u);
}

TEST(ErzEdge, Method1LongCodesAndBadCodes) {
    // Codes of 1 to 10 bits: symbol 9 (values 256 to 511) has a 10-bit code found by search.
    Method1Stream s;
    Method1Stream::Codes r = s.table({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10});
    // The distance and length tables are not used when there is a single run, but the decoder
    // still expects them in the stream.
    s.table({1});
    s.table({1});
    s.count(1);
    // 300 is sent as the 10-bit code of symbol 9 plus 300 - 256 = 44 in eight extra bits.
    s.value(r, 300);
    s.literals(std::string(300, 'q'));
    Result long_code = run(container(1, 300, s.out));
    ASSERT_TRUE(long_code.ok) << long_code.error;
    EXPECT_EQ(long_code.out, std::string(300, 'q'));

    Method1Stream bad;
    bad.table({1});
    bad.table({1});
    bad.table({1});
    bad.count(1);
    bad.bits(1, 1); // only "0" is a code
    Result huffman = run(container(1, 1, bad.out));
    EXPECT_FALSE(huffman.ok);
    EXPECT_EQ(huffman.error, "Huffman decode error");

    Method1Stream past;
    // Only symbols 0 and 10 have codes, one bit each. Symbol 10 starts at 512, so the stream asks
    // for 512 literals while just 16 bytes follow.
    Method1Stream::Codes pr = past.table({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    past.table({1});
    past.table({1});
    past.count(1);
    past.value(pr, 512);
    past.literals("only a few bytes");
    Result run_past = run(container(1, 512, past.out));
    EXPECT_FALSE(run_past.ok);
    EXPECT_EQ(run_past.error, "literal run past end of input");
}

TEST(ErzEdge, Method2EndMarkerAndPadding) {
    Method2Stream s;
    s.end();
    Result empty = run(container(2, 0, s.out));
    EXPECT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.out, "");
    // The end marker is read properly but one byte was promised, so a clean end of stream is not
    // enough for success.
    Result short_out = run(container(2, 1, s.out));
    EXPECT_FALSE(short_out.ok);
    EXPECT_EQ(short_out.error, "short output");

    // 1111 in the first byte; the length byte and the last bit come from the padding.
    Result padded = run(container(2, 0, {0x3C}));
    EXPECT_TRUE(padded.ok) << padded.error;

    // Only literal commands: of the eight padding bytes one is a flag byte and seven
    // serve as literals, then the stream ends.
    Result past = run(container(2, 100, {0x00}));
    EXPECT_FALSE(past.ok);
    EXPECT_EQ(past.error, "method 2 read past end");
    EXPECT_EQ(past.out, std::string(7, '\0'));
}

TEST(ErzEdge, Method2Failures) {
    Method2Stream before;
    // A match as the very first command, when there is no output yet to copy from.
    before.bits(0b110, 3);
    before.byte(0);
    Method2Stream run_past;
    // Asks for a literal run longer than the 60 bytes that follow.
    run_past.bits(0b10111, 5);
    run_past.bits(15, 4);
    for (int i = 0; i < 60; ++i) run_past.byte('r');
    Method2Stream runaway;
    runaway.bits(0, 1);
    runaway.byte('A');
    // Each round repeats the 'A' through a long match at distance 1. The container claims 0 bytes,
    // so the output soon outgrows the allowance although the stream itself is well formed. The
    // length byte must come before the offset.
    for (int i = 0; i < 300; ++i) {
        runaway.bits(0b1111, 4);
        runaway.byte(255);
        runaway.near_offset(1);
    }
    runaway.end();
    struct Case {
        const char* name;
        std::vector<uint8_t> packed;
        std::string error;
    };
    const Case cases[] = {
        {"match before start", before.out, "match before start"},
        {"literal run past end", run_past.out, "method 2 literal run past end"},
        {"runaway", runaway.out, "runaway method-2 stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(container(2, 0, c.packed));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ErzEdge, CrcMismatchOnlyClearsItsFlag) {
    Method2Stream s;
    s.bits(0, 1);
    s.byte('q');
    s.end();
    std::vector<uint8_t> c = container(2, 1, s.out);
    const uint8_t q = 'q';
    uint16_t crc = zanth::erz::crc16(&q, 1);
    // container leaves these two bytes zero. The CRC of the unpacked data is stored here with its
    // high byte first; the CRC of the packed data follows in bytes 14 and 15.
    c[12] = static_cast<uint8_t>(crc >> 8);
    c[13] = static_cast<uint8_t>(crc);
    Result good = run(c);
    ASSERT_TRUE(good.ok);
    EXPECT_TRUE(good.header.packed_crc_ok && good.header.unpacked_crc_ok);

    std::vector<uint8_t> bad_unpacked = c, bad_packed = c;
    // Both changes hit the stored CRC, not the data, so the output stays right and just the
    // matching flag may drop.
    bad_unpacked[13] ^= 1;
    bad_packed[15] ^= 1;
    Result r1 = run(bad_unpacked);
    EXPECT_TRUE(r1.ok);
    EXPECT_TRUE(r1.header.packed_crc_ok);
    EXPECT_FALSE(r1.header.unpacked_crc_ok);
    Result r2 = run(bad_packed);
    EXPECT_TRUE(r2.ok);
    EXPECT_FALSE(r2.header.packed_crc_ok);
    EXPECT_TRUE(r2.header.unpacked_crc_ok);

    // Without checking, both flags stay false even though the CRCs are right, so false can also
    // mean "not checked". The stored CRC is still read from the header.
    Result unchecked = run(c, false);
    EXPECT_TRUE(unchecked.ok);
    EXPECT_FALSE(unchecked.header.packed_crc_ok || unchecked.header.unpacked_crc_ok);
    EXPECT_EQ(unchecked.header.unpacked_crc, crc);
}

} // namespace erz_edge_test
