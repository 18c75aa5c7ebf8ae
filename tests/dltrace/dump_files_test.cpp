// A dumped task's files: their names, and their pixels as pngcheck and ImageMagick read them.
#include "tracer_fixture.h"

#include "diag/dump_texels.h"
#include "platform/process.h"

#include <gmock/gmock.h>

#include <array>
#include <filesystem>

namespace dltrace_test {
namespace dump_files_test {

using testing::ElementsAre;
using zanth::dltrace::make_pixel;

// ImageMagick's R, G, B, A of one pixel of the file.
std::uint32_t pixel_of(const std::filesystem::path& file, int x, int y) {
    // The four bytes of the pixel arrive here as text captured from the child process.
    std::string output;
    // The crop leaves one pixel, +repage drops the offset it was cut at, and rgba:- at depth 8
    // writes it raw to standard output. A good run therefore yields exactly four bytes, with no
    // header to skip.
    const int status = zanth::platform::run_process_captured(
        {"convert", file.string(), "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "+repage", "-depth",
         "8", "rgba:-"},
        output);
    EXPECT_EQ(status, 0) << output;
    // Output of another length is not a pixel. Returning here keeps the indexing below in range,
    // and the recorded failure marks the test failed even if 0 happens to be the expected value.
    if (output.size() != 4) {
        ADD_FAILURE() << "convert said: " << output;
        return 0;
    }
    // The step through unsigned char matters where char is signed: byte 0xF6 would otherwise widen
    // to 0xFFFFFFF6 and spill into the other channels.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(output[static_cast<std::size_t>(i)])); };
    return make_pixel(byte(0), byte(1), byte(2), byte(3));
}

// pngcheck's exit status decides; its output appears only when the check fails.
void expect_valid_png(const std::filesystem::path& file) {
    std::string output;
    EXPECT_EQ(zanth::platform::run_process_captured({"pngcheck", file.string()}, output), 0) << output;
}

TEST_F(TracerTest, DumpedTaskWritesItsTexturesCompositeAndColourImage) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "dltrace-files";
    // The test compares the whole folder listing, so files left by an aborted run would make it
    // fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // A 16 x 16 RGBA16 texture with one colour per texel, and the colour image's first pixel red.
    for (std::uint32_t i = 0; i < 256; ++i) rdram_.half(0x40000 + i * 2, static_cast<std::uint16_t>(i * 0x0101 | 1));
    // 0xF801 is red 31, green 0, blue 0 and the alpha bit.
    rdram_.half(0x200000, 0xF801);
    // Cycle type 3 serves the two fills and type 2, copy, the texture rectangle. Copy mode
    // advances four pixels per step, so an S step of 4.0 (4 << 10) moves one texel per pixel,
    // while T steps by 1.0 per row. The lower right corner is inclusive: 40 to 55 and 30 to 45
    // make 16 x 16 pixels. The 512 in loadblock is 2048 / 4, for rows of four 64-bit words.
    ListWriter(rdram_, 0x1000)
        .cimg(2, 320, 0x200000)
        .othermode_h(3u << 20)
        .fillcolor(0x10D110D1) // 0x10, 0x18, 0x40 in RGBA5551
        .fillrect(0, 0, 319, 239)
        .fillcolor(0xF609F609) // 0xF0, 0xC0, 0x20
        .fillrect(20, 200, 299, 219)
        .othermode_h(2u << 20)
        .timg(0, 2, 16, 0x40000)
        .settile(7, 0, 2, 0, 0)
        .loadblock(7, 256, 512)
        .settile(0, 0, 2, 4, 0)
        .tilesize(0, 16, 16)
        .texrect(0, 40 * 4, 30 * 4, 55 * 4 + 3, 45 * 4 + 3, 0, 4u << 26 | 1u << 10)
        .end();
    zanth::LaunchOptions options;
    options.dump_dir = folder;
    options.dump_frames = "10";
    configure(options);
    const std::vector<std::string> lines = trace(10, 0x1000);
    // A task picked by the dump list prints no trace lines, unlike one dumped from the console.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[dl]   dumped 1 textures + composite (0 tris drawn) to " + folder.string());

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and ElementsAre compares position by position as well
    // as rejecting extra files.
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("task00010_composite2d_320x240.png", "task00010_rdram_cimg_200000.png",
                                   "task00010_tex_040000_RGBA16_16x16.png"));
    for (const std::string& name : names) expect_valid_png(folder / name);

    const std::filesystem::path composite = folder / "task00010_composite2d_320x240.png";
    // Five-bit channels scale by 255 / 31, rounded down: 0x10D1 holds 2, 3 and 8, giving 16, 24
    // and 65. Repeating the top bits instead would give 66 for the last one.
    EXPECT_EQ(pixel_of(composite, 5, 5), make_pixel(16, 24, 65, 255));
    EXPECT_EQ(pixel_of(composite, 25, 210), make_pixel(246, 197, 32, 255));
    const std::filesystem::path texture = folder / "task00010_tex_040000_RGBA16_16x16.png";
    // The points take in both ends of a row, an odd row and the last texel, so a wrong stride or
    // swapped words in odd rows would show. The same texel is then looked up in the composite at
    // the rectangle's corner (40, 30).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{3, 9}, std::pair{15, 15}}) {
        const auto texel = static_cast<std::uint16_t>((x + y * 16) * 0x0101 | 1);
        EXPECT_EQ(pixel_of(texture, x, y), zanth::dltrace::rgba5551_to_rgba8(texel)) << x << "," << y;
        EXPECT_EQ(pixel_of(composite, 40 + x, 30 + y), zanth::dltrace::rgba5551_to_rgba8(texel)) << x << "," << y;
    }
    const std::filesystem::path colour_image = folder / "task00010_rdram_cimg_200000.png";
    // This image comes from RDRAM and not from the composite: the first fill covers both of these
    // pixels, yet neither has its colour. The black one still reads as opaque.
    EXPECT_EQ(pixel_of(colour_image, 0, 0), make_pixel(255, 0, 0, 255));
    EXPECT_EQ(pixel_of(colour_image, 1, 0), make_pixel(0, 0, 0, 255));
    std::filesystem::remove_all(folder);
}

TEST_F(TracerTest, UnwritableDumpFolderStillReports) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "dltrace-missing" / "inner";
    // Removing the parent leaves two missing levels, so the file writes have nowhere to go.
    std::filesystem::remove_all(folder.parent_path());
    ListWriter(rdram_, 0x1000).cimg(2, 64, 0x200000).end();
    zanth::LaunchOptions options;
    options.dump_dir = folder;
    // An interval of 1 makes task 2 due without a dump list.
    options.dump_every = 1;
    configure(options);
    const std::vector<std::string> lines = trace(2, 0x1000);
    ASSERT_EQ(lines.size(), 2u);
    // The composite is named because width 64 is the narrowest that gets one; the last check shows
    // that the tracer does not create the folder itself.
    EXPECT_EQ(lines[1], "[dl]   dumped 0 textures + composite (0 tris drawn) to " + folder.string());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace dump_files_test
} // namespace dltrace_test
