#include "base/error.h"
#include "color/cmyk_values.h"
#include "color/palette_file.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vellora {
namespace {

constexpr const char *kSrgb = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

TEST(PaletteFile, CellsColourFormsAndFallbacks)
{
    // Ten lines fill ten cells; the other 279 stay white.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "00000" + std::to_string(i) + "\r\n";
    const PaletteCells cells = parsePalette(ten);
    EXPECT_EQ(cells[9], 9u);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0x00FFFFFFu), 279);

    const struct Case {
        const char *line;
        std::uint32_t color;
    } cases[] = {
        {"0000FFH", 0x0000FF},     // red in blue-green-red order, the trailing H ignored
        {"00FFZZ", 0},             // any other character: black
        {"ff8000 orange", 0xFF8000}, // the first word only
        {"12AB34\tx", 0x12AB34},
        {"", 0},                   // an empty line is a black cell, not a skipped one
        {"HH", 0},
        {"123456789", 0},          // too long to be a colour
        {"-00FF00", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsePalette(std::string(c.line) + "\n")[0], c.color) << c.line;

    // Lines past the last cell are not read.
    std::string many;
    for (int i = 0; i < 400; ++i)
        many += "000001\n";
    const PaletteCells full = parsePalette(many);
    EXPECT_EQ(std::count(full.begin(), full.end(), 1u), kPaletteCells);
}

TEST(PaletteFile, FilesNamesAndHostileFiles)
{
    test::TempDir dir;
    test::writeFile(dir.file("Web.pal"), "FFFFFF\n000000\n");
    test::writeFile(dir.file("pastel.pal"), "C0C0FF\n");
    test::writeFile(dir.file("notes.txt"), "x");
    EXPECT_EQ(paletteNames(dir.path()), (std::vector<std::string>{"pastel", "Web"}));
    EXPECT_TRUE(paletteNames(dir.file("absent")).empty());
    EXPECT_EQ(readPaletteFile(dir.file("Web.pal"))[1], 0u);
    // A missing palette leaves the main palette white.
    const PaletteCells white = readPaletteFile(dir.file("gone.pal"));
    EXPECT_EQ(std::count(white.begin(), white.end(), 0x00FFFFFFu), kPaletteCells);
    // A huge file or a pipe is refused with a message, never read.
    test::writeFile(dir.file("huge.pal"), std::string(kMaxPaletteBytes + 1, '0'));
    EXPECT_THROW((void)readPaletteFile(dir.file("huge.pal")), Error);
    ASSERT_EQ(::mkfifo(dir.file("pipe.pal").c_str(), 0600), 0);
    EXPECT_THROW((void)readPaletteFile(dir.file("pipe.pal")), Error);
    // What the generator writes reads back.
    EXPECT_EQ(parsePalette(paletteText({0x0000FF, 0x123456}))[1], 0x123456u);
}

TEST(CmykValues, PercentBytesRoundTiesToEven)
{
    EXPECT_EQ(percentToByte(0), 0);
    EXPECT_EQ(percentToByte(100), 255);
    EXPECT_EQ(percentToByte(2), 5);   // 5.1
    EXPECT_EQ(percentToByte(10), 26); // 25.5 -> 26 (even)
    EXPECT_EQ(percentToByte(30), 76); // 76.5 -> 76 (even)
    EXPECT_EQ(byteToPercent(255), 100);
    EXPECT_EQ(byteToPercent(51), 20);
}

TEST(CmykValues, ConversionThroughTheProfiles)
{
    const ProofSettings settings{kSrgb, kCmyk, 1, false};
    const std::optional<Rgb8> black = cmykToRgb(settings, {0, 0, 0, 100});
    ASSERT_TRUE(black);
    // The profile's black is a dark grey, not (0, 0, 0) and not light.
    EXPECT_LT(int((*black)[0]) + (*black)[1] + (*black)[2], 3 * 90);
    const std::optional<Rgb8> paper = cmykToRgb(settings, {0, 0, 0, 0});
    ASSERT_TRUE(paper);
    EXPECT_GT((*paper)[1], 240);

    const std::optional<CmykPercent> white = rgbToCmyk(settings, {255, 255, 255});
    ASSERT_TRUE(white);
    EXPECT_EQ(*white, (CmykPercent{0, 0, 0, 0}));
    const std::optional<CmykPercent> red = rgbToCmyk(settings, {255, 0, 0});
    ASSERT_TRUE(red);
    EXPECT_LT(red->c, 10);
    EXPECT_GT(red->m, 70);
    EXPECT_GT(red->y, 70);

    // Without a usable profile there is no answer.
    EXPECT_FALSE(cmykToRgb({kSrgb, kSrgb, 1, false}, {0, 0, 0, 100}));
    EXPECT_FALSE(rgbToCmyk({"", kCmyk, 1, false}, {1, 2, 3}));
    EXPECT_FALSE(rgbToCmyk({kSrgb, kCmyk, 7, false}, {1, 2, 3}));
}

} // namespace
} // namespace vellora
