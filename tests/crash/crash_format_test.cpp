/*
 * Checks the parts a crash report is made of inside the test process, without crashing it: text
 * built in a fixed buffer, the time stamp, the names of exception codes and the lookup from a host
 * address to a console address. The first three compare output with known text and keep nothing
 * between tests. The lookup works on a table shared by the whole process, which has to be filled
 * and then sorted before it is asked.
 */
#include "app/crash_report.h"
#include "platform/crash_clock.h"
#include "platform/crash_ranges.h"
#include "platform/crash_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace crash_format_test {

TEST(CrashText, FormatsNumbersAndCutsAtCapacity) {
    zanth::platform::FixedText<128> t;
    // The two extremes matter: INT64_MIN has no positive counterpart in 64 bits, and UINT64_MAX
    // does not fit a signed number.
    t.dec(0).text(" ").dec(-42).text(" ").dec(INT64_MIN).text(" ").udec(UINT64_MAX);
    EXPECT_STREQ(t.c_str(), "0 -42 -9223372036854775808 18446744073709551615");

    zanth::platform::FixedText<64> h;
    // A width of 8 with the flag set fills up with zeros, while a width of 20 adds nothing to the
    // sixteen digits of a 64-bit value.
    h.hex(0x1234, 8, true)
        .text(" ")
        .hex(0xabcdef)
        .text(" ")
        .ptr(nullptr)
        .text(" ")
        .hex(0xFFFFFFFFFFFFFFFFull, 20);
    EXPECT_STREQ(h.c_str(), "00001234 abcdef 0x0 ffffffffffffffff");

    // Capacity includes the terminator, so 8 leaves seven characters: six letters and the first
    // digit of 123456. The cut falls inside a number, and the text stays terminated.
    zanth::platform::FixedText<8> small;
    small.text("abcdef").udec(123456);
    EXPECT_STREQ(small.c_str(), "abcdef1");
    EXPECT_EQ(small.size(), 7u);
}

TEST(CrashClock, MatchesTheCLibraryInUtc) {
    // Without prepare_crash_clock the offset is 0, so the text must equal gmtime's.
    for (int64_t t : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{1798761599},
                      int64_t{4102444800}, int64_t{1709164799}, int64_t{-86400}}) {
        // Exactly nineteen characters of date and time plus the terminator; a longer format would
        // need a larger array here.
        char ours[20];
        zanth::platform::format_crash_time(t, ours);
        time_t tt = static_cast<time_t>(t);
        struct tm utc {};
        gmtime_r(&tt, &utc);
        char expected[32];
        strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &utc);
        EXPECT_STREQ(ours, expected) << t;
    }
}

TEST(CrashReport, ExceptionNames) {
    using namespace zanth::crash;
    // The last two rows are codes without a name, one of them right beside the access violation's,
    // and both get the general word.
    const std::pair<uint32_t, const char*> table[] = {
        {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {0, "exception"},
        {0xC0000004, "exception"},
    };
    for (const auto& [code, name] : table) EXPECT_STREQ(exception_name(code), name) << std::hex << code;
}

TEST(CrashRanges, LookupIsExactAfterSorting) {
    using namespace zanth::crash;
    // The ranges are added out of order, so the lookups depend on the sort. The misses are tried
    // just below the first entry, just after a start, beyond the last entry and at zero, and a
    // miss gives 0.
    const uint64_t base = 0x7f0000100000ull;
    add_code_range(base + 0x300, 0x80000300);
    add_code_range(base + 0x100, 0x80000100);
    add_code_range(base + 0x200, 0x80000200);
    sort_code_ranges();
    EXPECT_EQ(game_address_of(base + 0x100), 0x80000100u);
    EXPECT_EQ(game_address_of(base + 0x200), 0x80000200u);
    EXPECT_EQ(game_address_of(base + 0x300), 0x80000300u);
    // Only a function's first instruction names it.
    EXPECT_EQ(game_address_of(base + 0x101), 0u);
    EXPECT_EQ(game_address_of(base + 0xFF), 0u);
    EXPECT_EQ(game_address_of(base + 0x400), 0u);
    EXPECT_EQ(game_address_of(0), 0u);
}

} // namespace crash_format_test
