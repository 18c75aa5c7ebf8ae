// The zip file system's one-pass scan of entry paths: a path it calls plain must be one that the
// careful checks let through unchanged (no '\\', and staying inside its folder), wherever in the path,
// and at whatever length, the bytes that make it otherwise stand; and equal paths hash alike.
#include "lumara/app/relative_path.h"
#include "lumara/app/zip_path_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zip_path_scan_test {

using Lumara::scanZipPath;

// The careful checks' answer, which a plain path must have.
bool carefullyPlain(const std::string& path) {
    return path.find('\\') == std::string::npos && Lumara::staysInsideFolder(path);
}

TEST(ZipPathScan, EveryByteThatNeedsACloserLookIsSeenAtEveryPlaceAndLength) {
    for (size_t length = 1; length <= 48; ++length) {
        const std::string letters(length, 'a');
        EXPECT_TRUE(scanZipPath(letters).plain) << length;
        for (size_t at = 0; at < length; ++at) {
            for (const char special : {'\\', '\0'}) {
                std::string path = letters;
                path[at] = special;
                EXPECT_FALSE(scanZipPath(path).plain) << length << " at " << at << " byte " << int(special);
            }
            std::string dotted = letters;
            dotted[at] = '.';
            EXPECT_EQ(scanZipPath(dotted).plain, carefullyPlain(dotted)) << dotted;
            if (at + 1 < length) {
                dotted[at + 1] = '.';
                EXPECT_FALSE(scanZipPath(dotted).plain) << dotted;
                // A ".." segment, which the careful checks refuse.
                std::string segment = letters;
                segment.replace(at, 2, "..");
                if (at > 0) segment[at - 1] = '/';
                if (at + 2 < length) segment[at + 2] = '/';
                EXPECT_FALSE(carefullyPlain(segment)) << segment;
                EXPECT_FALSE(scanZipPath(segment).plain) << segment;
            }
        }
    }
}

TEST(ZipPathScan, PathsTheCarefulChecksRefuseAreNeverPlain) {
    for (const std::string& path : std::vector<std::string>{
             "", "/textures/a.png", "C:textures/a.png", "textures/../../a.png", "..", "textures\\a.png",
             "a/./b/.", "textures/0123456789abcdef.png", "a-folder-sixteen/../escape.png",
             "a-folder-fifteen/..", std::string("a\0b", 3)}) {
        const bool plain = scanZipPath(path).plain;
        EXPECT_TRUE(!plain || carefullyPlain(path)) << path;
    }
    EXPECT_TRUE(scanZipPath("textures/0123456789abcdef.png").plain);
    EXPECT_TRUE(scanZipPath("a/./b/.").plain);
}

TEST(ZipPathScan, EqualPathsHashAlikeAndNeighboursApart) {
    const std::string stored = "prefix/textures/0123456789abcdef.png";
    const std::string copy = stored.substr(7);
    EXPECT_EQ(scanZipPath(std::string_view(stored).substr(7)).hash, scanZipPath(copy).hash);
    EXPECT_NE(scanZipPath("textures/0123456789abcdef.png").hash,
              scanZipPath("textures/0123456789abcdee.png").hash);
    EXPECT_NE(scanZipPath("a").hash, scanZipPath("aa").hash);
    EXPECT_NE(scanZipPath("").hash, scanZipPath(std::string_view("\0", 1)).hash);
}

} // namespace zip_path_scan_test
