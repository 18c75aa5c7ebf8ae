// The text of texture-pack messages: what a terminal would act on, or cannot show, is escaped; the
// rest of the text is kept as it is.
#include "lumara/app/file_system_messages.h"

#include <gtest/gtest.h>

namespace file_system_messages_test {

TEST(FileSystemMessages, ControlsAndBytesThatAreNoUtf8AreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/path.png", "plain/path.png"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        {"esc\x1B[2Jbell\a", "esc\\u001b[2Jbell\\u0007"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"tab\tline\nreturn\r", "tab\\u0009line\\u000areturn\\u000d"},
        {"del\x7F", "del\\u007f"},
        {"c1 \xC2\x85 \xC2\x9B \xC2\xA0", "c1 \\u0085 \\u009b \xC2\xA0"},
        {"last read: '\xB9'", "last read: '\\xb9'"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(Lumara::printableText(text), shown) << shown;
    }
    EXPECT_EQ(Lumara::printablePath(std::filesystem::path("/packs/a\x1B pack")), "/packs/a\\u001b pack");
}

} // namespace file_system_messages_test
