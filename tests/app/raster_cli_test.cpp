/*
 * Exercises the convert and formats commands, reading converted pictures back through ImageFiler.
 * The conversion test is a chain: the .hck file made by the first run is the input of the second,
 * so the order matters.
 */
#include "raster/image_filer.h"

#include "support/cli_runner.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vellora {
namespace {

using test::CliRun;
using test::runCli;

TEST(RasterCli, ConvertsThroughTheRegistry)
{
    test::TempDir dir;
    const Bitmap32 picture = test::photoLike(40, 30, 5, true);
    saveBitmapToFile(dir.file("in.png"), picture);

    CliRun r = runCli({"convert", dir.file("in.png"), dir.file("out.hck")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(40x30"), std::string::npos) << r.out;
    r = runCli({"convert", dir.file("out.hck"), dir.file("small.png"), "--max", "20x20"});
    ASSERT_EQ(r.status, 0) << r.err;

    ImageFiler back;
    back.setFileName(dir.file("out.hck"));
    Bitmap32 b;
    back.load(&b);
    // Equality is exact here, so the trip from PNG to .hck and back has to be lossless.
    EXPECT_TRUE(test::samePixels(b, picture));
    back.setFileName(dir.file("small.png"));
    back.load(&b);
    // --max 20x20 is a box to fit into with the proportions kept: 40x30 is scaled by 20/40 = 0.5,
    // the smaller of the two ratios, giving 20x15.
    EXPECT_EQ(b.width(), 20);
    EXPECT_EQ(b.height(), 15);
}

TEST(RasterCli, ReportsErrorsInOneLine)
{
    test::TempDir dir;
    saveBitmapToFile(dir.file("in.png"), test::photoLike(4, 4, 1));
    // Page 1 of a single-picture PNG is expected not to exist, so pages count from 0. The inputs
    // named a.png are not created by the test: their messages require the options to be judged
    // before the input is opened.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"convert", dir.file("in.png"), dir.file("out.tif")}, "Cannot save format \".tif\""},
        {{"convert", dir.file("in.png"), dir.file("out.png"), "--page", "1"}, "Requested non-existing page"},
        {{"convert", dir.file("in.png")}, "needs an input and an output file"},
        {{"convert", "a.png", "b.png", "--max", "10"}, "--max takes WIDTHxHEIGHT"},
        {{"convert", "a.png", "b.png", "--page", "x"}, "invalid page 'x'"},
    };
    for (const auto &c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(RasterCli, FormatsListsTheRegistryInOrder)
{
    const CliRun r = runCli({"formats"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7);
    // Position 0 pins this entry to the top of the list, while the next check accepts its line
    // anywhere.
    EXPECT_EQ(r.out.find("TdtpBmpFormat\tWindows Bitmap\t.bmp;.dib;\t0x000F"), 0u) << r.out;
    EXPECT_NE(r.out.find("TJ2KImage\tJPeg2000 Image\t.jp2;\t0x000A\topen,save\n"), std::string::npos);
}

} // namespace
} // namespace vellora
