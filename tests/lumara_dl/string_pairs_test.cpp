// The developer dialogs' string pairs: UTF-8 filters as wide strings, and copied pairs.
#include "lumara/dl/string_pairs.h"

#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace string_pairs_test {

TEST(StringPairs, FiltersAreWideAndPairsAreCopies) {
    const Lumara::FileDialogFilter filter("Textures (\xC3\xA9t\xC3\xA9)", "png,dds");
    EXPECT_EQ(filter.description, u"Textures (\u00E9t\u00E9)");
    EXPECT_EQ(filter.extensions, u"png,dds");
    EXPECT_THROW(Lumara::FileDialogFilter("\xC0\xAF", "png"), win32::Utf8ConversionException);
    std::u16string wide = u"path";
    std::string text = "path";
    const Lumara::StringPair pair = Lumara::makeStringPair(wide, text);
    wide[0] = u'P';
    text[0] = 'P';
    EXPECT_EQ(pair.wide, u"path");
    EXPECT_EQ(pair.text, "path");
}

} // namespace string_pairs_test
