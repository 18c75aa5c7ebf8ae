#include "firstrun/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zanth::ui {
namespace text_wrap_test {

using Lines = std::vector<std::string>;

TEST(TextWrap, FillsLinesGreedily) {
    EXPECT_EQ(wrap_text("aaa bbb ccc ddd", 11), (Lines{"aaa bbb ccc", "ddd"}));
    EXPECT_EQ(wrap_text("aaa  bbb\tccc", 8), (Lines{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrap_text("", 20), (Lines{""}));
    EXPECT_EQ(wrap_text("one\n\n   \ntwo", 20), (Lines{"one", "", "", "two"}));
    // Widths below 8 count as 8.
    EXPECT_EQ(wrap_text("aaaa bbbb", 3), (Lines{"aaaa", "bbbb"}));
}

TEST(TextWrap, BreaksLongWordsBetweenCharacters) {
    std::string word(200, 'x');
    Lines lines = wrap_text(word, 65);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 65u);
    EXPECT_EQ(lines[1].size(), 65u);
    EXPECT_EQ(lines[2].size(), 65u);
    EXPECT_EQ(lines[3].size(), 5u);

    // After a word, a long one starts on the same line when more than 5 characters fit.
    EXPECT_EQ(wrap_text("ab cdefghijklmnop", 10), (Lines{"ab cdefghi", "jklmnop"}));
    // With 5 or fewer left it starts on a new line.
    EXPECT_EQ(wrap_text("abcdef ghijklmnopqrs", 10), (Lines{"abcdef", "ghijklmnop", "qrs"}));
    // Characters, not bytes, are counted and never split.
    EXPECT_EQ(wrap_text("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 8),
              (Lines{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9"}));
}

TEST(TextWrap, KeepsTheIndentOnEveryContinuationLine) {
    EXPECT_EQ(wrap_text("    aaa bbb ccc ddd", 12), (Lines{"    aaa bbb", "    ccc ddd"}));
    EXPECT_EQ(wrap_text("  /a/very/long/path/name", 10), (Lines{"  /a/very/", "  long/pat", "  h/name"}));
    // An indent deeper than half the width is cut to half, so words still fit.
    Lines deep = wrap_text(std::string(30, ' ') + "word", 10);
    EXPECT_EQ(deep, (Lines{"     word"}));
}

TEST(TextWrap, CarriageReturnsBeforeLineBreaksAreDropped) {
    EXPECT_EQ(wrap_text("one\r\ntwo\r\n", 20), (Lines{"one", "two", ""}));
}

} // namespace text_wrap_test
} // namespace zanth::ui
